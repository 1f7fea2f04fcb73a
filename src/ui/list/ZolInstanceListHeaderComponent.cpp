/*
 * Builds one row of the instance list around a parameter binding that watches the instance's name,
 * colour and group and calls refresh() when any of them changes, while the on/off, solo and mute
 * buttons read and write through attachments on the same binding. Edits travel back the other way:
 * a committed name, a picked colour or a new group is written through the binding, and for name
 * and colour a flag marking the user's change is written as well. Presses on the row or its
 * controls are passed to the list's row so it selects itself, and a drag starts a drag-and-drop of
 * the whole row.
 */
#include "ui/list/ZolInstanceListHeaderComponent.h"

#include "parameters/ZolPluginParameters.h"
#include "ui/binding/InstanceStateView.h"
#include "ui/binding/UserInterfaceGroupManager.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolLookAndFeel.h"

namespace
{
// Mute sits 29 px in from the right edge and each further control 25 px left of the previous one;
// the swatch is a 17 px square inset 5 px inside the colour frame.
constexpr int buttonSize = 29, buttonPitch = 25, swatchInset = 5, swatchSize = 17;
}

ZolInstanceListHeaderComponent::ZolInstanceListHeaderComponent (EditorContext& context,
                                                                PluginInstance& instance, int row)
    : PluginInstanceComponent (instance), rowIndex (row),
      binding (context, ParameterBinding::Target::instance (instance),
               {&ZOL::PluginInstance::Name, &ZOL::PluginInstance::Colour, &ZOL::PluginInstance::Group},
               [this] { refresh(); }),
      onOff (binding, ZOL::PluginInstance::Bypass, onOffButton, ButtonAttachment::Shows::inverse),
      solo (binding, ZOL::PluginInstance::Solo, soloButton),
      mute (binding, ZOL::PluginInstance::Mute, muteButton)
{
    // The list accepts drops only from sources carrying this name.
    setName (componentName);
    // The row keeps the keyboard focus when its controls are clicked, so that Return and the arrows
    // reach the list.
    setWantsKeyboardFocus (true);

    nameLabel.addListener (this);
    // The editor opens on double-click only, so a single click still selects the row; losing focus
    // keeps the typed text instead of discarding it.
    nameLabel.setEditable (false, true, false);
    // Presses and drags on the label and its editor also reach mouseDown and mouseDrag, so the row
    // selects and drags from its name too.
    nameLabel.addMouseListener (this, true);
    nameLabel.setBorderSize (juce::BorderSize<int> (1, 0, 0, 0));
    nameLabel.setColour (juce::TextEditor::textColourId, ZolLookAndFeel::Colours::font);

    for (auto* button :
         std::initializer_list<juce::Button*>{&onOffButton, &soloButton, &muteButton, &colourFrame})
    {
        // Only the colour frame listens to its nested children, since its swatch covers most of
        // it.
        button->addMouseListener (this, button == &colourFrame);
        // The buttons never take the focus, so it stays on the row.
        button->setWantsKeyboardFocus (false);
    }
    soloButton.setButtonText ("S");
    muteButton.setButtonText ("M");

    // Each item's ID is its group number, 1 to 8; ID 0 means nothing is selected.
    for (int group = 1; group <= 8; ++group)
        groupBox.addItem (juce::String (group), group);
    groupBox.setWantsKeyboardFocus (false);
    groupBox.addListener (this);
    groupBox.addMouseListener (this, true);

    // The group box holds its items only now.
    binding.refreshNow();

    for (auto* child : std::initializer_list<juce::Component*>{&nameLabel, &onOffButton, &soloButton,
                                                               &muteButton, &colourFrame, &groupBox})
        addAndMakeVisible (child);
    colourFrame.addAndMakeVisible (colourSwatch);
    colourSwatch.setBounds (swatchInset, swatchInset, swatchSize, swatchSize);
    // A click on the swatch also reaches the colour frame's own mouse handling.
    colourSwatch.addMouseListener (&colourFrame, true);
}

ZolInstanceListHeaderComponent::~ZolInstanceListHeaderComponent()
{
    // A name edit still open is dropped: its commit would reach a row that is going away.
    nameLabel.removeListener (this);
    nameLabel.hideEditor (true);
    groupBox.removeListener (this);
}

void ZolInstanceListHeaderComponent::mouseDown (const juce::MouseEvent& e)
{
    // The list box's row selects itself on a press.
    if (auto* parent = getParentComponent())
        parent->mouseDown (e);
}

void ZolInstanceListHeaderComponent::mouseDrag (const juce::MouseEvent& e)
{
    // No drag starts until the pointer has moved after the press, so a plain click only selects;
    // none starts while the name is being edited.
    if (nameLabel.isBeingEdited() || !e.mouseWasDraggedSinceMouseDown())
        return;
    // A drag already running in the container is left alone; this row is the source and the list
    // recognises it by its component name.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (!container->isDragAndDropActive())
            container->startDragging ({}, this, juce::ScaledImage(), false, nullptr);
}

void ZolInstanceListHeaderComponent::paint (juce::Graphics& g)
{
    const int height = getHeight();
    // An alpha of 0x0c is about 5 %, a faint tint of the instance's colour.
    g.fillAll (instanceColour.withAlpha ((juce::uint8) 0x0c));

    const int fieldX = colourFrame.getRight();
    ZolDrawMethods::labelBackground (g, {fieldX, 4, soloButton.getX() - fieldX, height - 8}, true);
    // The row number shown is 1-based: row 0 shows "1". jmax keeps the box's height from going
    // negative on rows under 14 px.
    ZolDrawMethods::labelPrefix (g, juce::String (rowIndex + 1),
                                 {fieldX + 6, 7, 22, juce::jmax (height - 14, 0)});
}

void ZolInstanceListHeaderComponent::resized()
{
    const int width = getWidth();
    muteButton.setTopLeftPosition (width - buttonSize, 1);
    soloButton.setTopLeftPosition (muteButton.getX() - buttonPitch, 1);
    onOffButton.setTopLeftPosition (0, 1);
    colourFrame.setTopLeftPosition (onOffButton.getX() + buttonPitch, 1);
    groupBox.setBounds (soloButton.getX() - buttonPitch, 1, buttonSize, buttonSize);
    // The 30 px after the colour frame leave room for the row number that paint() draws there; the
    // label then runs up to the group box and is centred vertically.
    const int labelX = colourFrame.getRight() + 30;
    nameLabel.setBounds (labelX, (getHeight() - ZolLabel::nameHeight) / 2, groupBox.getX() - labelX,
                         ZolLabel::nameHeight);
}

void ZolInstanceListHeaderComponent::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;
    // The name is written before the flag that marks it as renamed.
    binding.setValue (ZOL::PluginInstance::Name, nameLabel.getText());
    binding.setValue (ZOL::PluginInstance::Renamed, true);
}

void ZolInstanceListHeaderComponent::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &groupBox)
        return;
    // An empty selection (ID 0) is taken as group 1; an unchanged group writes nothing.
    const int group = juce::jlimit (1, 8, groupBox.getSelectedId());
    if (group != binding.getValue<int> (ZOL::PluginInstance::Group))
        binding.setValue (ZOL::PluginInstance::Group, group);
}

void ZolInstanceListHeaderComponent::refresh()
{
    // The returned colour is the one paint() tints the row with and the list highlights it with;
    // showInstanceState is also given the name label and the swatch.
    instanceColour = showInstanceState (binding, nameLabel, colourSwatch);

    // A damaged group shows as group 1, the group the rest of the plug-in takes it for.
    groupBox.setSelectedId (UserInterfaceGroupManager::getGroupID (pluginInstance),
                            juce::dontSendNotification);

    repaint();
    // The list paints the selected row's highlight in the instance's colour.
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void ZolInstanceListHeaderComponent::selectedColourChanged()
{
    // The colour is stored as its string form, followed by the flag marking it as chosen by the
    // user.
    binding.setValue (ZOL::PluginInstance::Colour, colourSwatch.getCurrentColour().toString());
    binding.setValue (ZOL::PluginInstance::ChangedColour, true);
}
