#pragma once

#include "framework/PluginInstanceSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A component whose content follows an editor's selection: on every selection change the content is
    thrown away and built again for the selected instance by createComponent().

    Message thread, or the host thread that disconnects the selected instance while it holds the
    message thread lock; the content is replaced at once, because it must not outlive its instance. */
class SelectionBasedPluginInstanceComponent : public juce::Component, public PluginInstanceSelection::Listener
{
public:
    /** Registers with the selection and builds nothing: the subclass calls selectionChanged() at the end
        of its own constructor, once createComponent() is available. */
    explicit SelectionBasedPluginInstanceComponent (PluginInstanceSelection& selection);
    ~SelectionBasedPluginInstanceComponent() override;

    /** Content for an instance, or null for none. */
    virtual std::unique_ptr<juce::Component> createComponent (PluginInstance& instance) = 0;

    /** Rebuilds the content for the selected instance; the old content is deleted once the new one
        exists. */
    void selectionChanged() override;

    /** The content fills the component. */
    void resized() override;

    juce::Component* getContentComponent() const noexcept { return content.get(); }
    PluginInstanceSelection& getSelection() const noexcept { return selection; }

private:
    PluginInstanceSelection& selection;
    std::unique_ptr<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE (SelectionBasedPluginInstanceComponent)
};
