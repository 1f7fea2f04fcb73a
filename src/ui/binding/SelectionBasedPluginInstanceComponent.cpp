/*
 * Rebuilds the content whenever the selection changes, deleting the old content only once its
 * replacement exists, and keeps the content sized to the component.
 */
#include "ui/binding/SelectionBasedPluginInstanceComponent.h"

SelectionBasedPluginInstanceComponent::SelectionBasedPluginInstanceComponent (PluginInstanceSelection& s)
    : selection (s)
{
    selection.addListener (this);
}

SelectionBasedPluginInstanceComponent::~SelectionBasedPluginInstanceComponent()
{
    selection.removeListener (this);
    content.reset();
}

void SelectionBasedPluginInstanceComponent::selectionChanged()
{
    // Children are removed from the last index down, so each removal leaves the remaining indices
    // valid.
    for (int i = getNumChildComponents(); --i >= 0;)
        removeChildComponent (i);

    std::unique_ptr<juce::Component> created;
    if (auto* selected = selection.getSelectedInstance())
        created = createComponent (*selected);

    // The new content exists before the old one is deleted.
    std::swap (content, created);
    created.reset();

    // Sizes the new content before it is shown; with no content this does nothing.
    resized();

    if (content != nullptr)
    {
        content->setVisible (true);
        addAndMakeVisible (*content);
        content->sendLookAndFeelChange();
    }
}

void SelectionBasedPluginInstanceComponent::resized()
{
    if (content != nullptr)
        content->setBounds (getLocalBounds());
}
