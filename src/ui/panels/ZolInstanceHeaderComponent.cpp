
/*
 * Builds the header line of an instance strip. A ParameterBinding watches the instance's preset,
 * name, colour and position index and calls refresh() on any change; refresh() redraws the texts,
 * the swatch and the tint. ButtonAttachments tie on/off, solo and mute to their parameters, with
 * on/off drawn inverted against Bypass. User edits of the name and the colour are written back
 * together with a Renamed or ChangedColour flag. The preset label and the "..." button toggle a
 * ZolPresetMenu owned here, and "SAVE AS" runs an asynchronous file chooser whose result goes to
 * the instance's PresetManager.
 */
#include "ui/panels/ZolInstanceHeaderComponent.h"

#include "shell/PresetManager.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/binding/EditorContext.h"
#include "ui/binding/InstanceStateView.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolLookAndFeel.h"
#include "ui/widgets/PressCutShort.h"

namespace
{
// Pixel constants for resized() and paint(); the field and prefix values place the painted
// backgrounds and prefixes under the name and preset labels.
constexpr int buttonTop = 1, buttonPitch = 25, nameGap = 30, nameWidth = 160, presetGap = 48,
              presetWidth = 200, swatchInset = 5, swatchSize = 17, fieldTop = 4, fieldInset = 8,
              prefixTop = 7, prefixInset = 14, numberPrefixX = 6, numberPrefixWidth = 22, presetFieldX = 3,
              presetFieldWidth = 245, presetPrefixX = 9, presetPrefixWidth = 37;

// Where the editor window starts, for the message box of a failed save.
juce::Component* editorOf (juce::Component* component)
{
    // Walks up the parent chain to the component named "ZolUserInterface"; when there is none, the
    // starting component itself is returned, so the message box still gets a component to sit
    // over.
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->getName() == "ZolUserInterface")
            return c;
    return component;
}
} // namespace

// Only changes to these four properties call refresh(); the three attachments below use the same
// binding for Bypass, Solo and Mute.
ZolInstanceHeaderComponent::ZolInstanceHeaderComponent (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance),
      binding (context, ParameterBinding::Target::instance (instance),
               {&ZOL::PluginInstance::Preset, &ZOL::PluginInstance::Name, &ZOL::PluginInstance::Colour,
                &ZOL::PluginInstance::PositionIndex},
               [this] { refresh(); }),
      onOff (binding, ZOL::PluginInstance::Bypass, onOffButton, ButtonAttachment::Shows::inverse),
      solo (binding, ZOL::PluginInstance::Solo, soloButton),
      mute (binding, ZOL::PluginInstance::Mute, muteButton)
{
    // The number is known before the first paint; after that, refresh() looks it up again only
    // when the position index has changed.
    updateInstanceNumber();

    // Editing starts on a double-click, and leaving the field keeps the typed text, which then
    // reaches labelTextChanged().
    nameLabel.setEditable (false, true, false);
    nameLabel.addListener (this);
    nameLabel.setColour (juce::TextEditor::textColourId, ZolLookAndFeel::Colours::font);
    addAndMakeVisible (nameLabel);

    addAndMakeVisible (onOffButton);

    addAndMakeVisible (colourButton);
    colourButton.addAndMakeVisible (colourSwatch);
    colourSwatch.setBounds (swatchInset, swatchInset, swatchSize, swatchSize);
    // Mouse events on the swatch are passed on to the colour button, so a press on the swatch acts
    // as a press on the button under it.
    colourSwatch.addMouseListener (&colourButton, true);

    presetLabel.setEditable (false, false, false);
    presetLabel.setText ("Preset", juce::dontSendNotification);
    // The header receives the preset label's mouse events itself; mouseUp() and mouseDoubleClick()
    // pick them out by eventComponent.
    presetLabel.addMouseListener (this, true);
    addAndMakeVisible (presetLabel);

    soloButton.setButtonText ("S");
    muteButton.setButtonText ("M");
    addAndMakeVisible (soloButton);
    addAndMakeVisible (muteButton);

    presetMenuButton.setButtonText ("...");
    saveButton.setButtonText ("SAVE AS");
    for (auto* button : std::initializer_list<juce::Button*>{&presetMenuButton, &saveButton})
    {
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The labels exist only now: show the instance.
    binding.refreshNow();
}

ZolInstanceHeaderComponent::~ZolInstanceHeaderComponent()
{
    // A name edit still open is dropped: its commit would reach a header that is going away.
    nameLabel.removeListener (this);
    nameLabel.hideEditor (true);
}

juce::File ZolInstanceHeaderComponent::saveDialogStartFolder (const juce::File& currentPreset,
                                                              const juce::File& presetFolder)
{
    // For a preset at Presets/Piano/Close with presetFolder Presets, the dialog starts in
    // Presets/Piano; a missing file, an empty File or a file outside the folder falls back to
    // presetFolder.
    if (currentPreset.existsAsFile() && currentPreset.isAChildOf (presetFolder))
        return currentPreset.getParentDirectory();
    return presetFolder;
}

void ZolInstanceHeaderComponent::updateInstanceNumber()
{
    // The position index is kept so refresh() can tell when this instance has moved; the number is
    // the 1-based place in the database's sorted list, so being third gives 3, and it stays 0 when
    // the instance is not found.
    positionIndex = pluginInstance.getPositionIndex();
    instanceNumber = 0;
    auto& list = binding.getContext().getDatabase().getSortedList();
    for (int i = 0; i < list.size(); ++i)
        if (list[i] == &pluginInstance)
        {
            instanceNumber = i + 1;
            break;
        }
}

void ZolInstanceHeaderComponent::resized()
{
    // nameY centres the labels vertically, rounding down, while buttons sit at buttonTop; each
    // control is placed from the previous one's position, so the order of these lines matters.
    const int labelHeight = ZolLabel::nameHeight, nameY = (int) ((getHeight() - labelHeight) * 0.5);
    onOffButton.setTopLeftPosition (0, buttonTop);
    colourButton.setTopLeftPosition (onOffButton.getX() + buttonPitch, buttonTop);
    nameLabel.setBounds (colourButton.getRight() + nameGap, nameY, nameWidth, labelHeight);
    soloButton.setTopLeftPosition (nameLabel.getRight(), buttonTop);
    muteButton.setTopLeftPosition (soloButton.getX() + buttonPitch, buttonTop);
    presetLabel.setBounds (muteButton.getRight() + presetGap, nameY, presetWidth, labelHeight);
    presetMenuButton.setTopLeftPosition (presetLabel.getRight(), buttonTop);
    saveButton.setTopLeftPosition (presetMenuButton.getX() + buttonPitch, buttonTop);
}

void ZolInstanceHeaderComponent::paint (juce::Graphics& g)
{
    const int height = getHeight();
    // The prefix box is prefixInset pixels shorter than the header, clamped at 0 for a header
    // shorter than that.
    const int prefixHeight = juce::jmax (height - prefixInset, 0);
    // A faint wash of the instance colour (alpha 0x0c out of 0xff) under the bevel and fields.
    g.fillAll (colourSwatch.getCurrentColour().withAlpha ((juce::uint8) 0x0c));
    ZolDrawMethods::bevelUpSmall (g, getLocalBounds());

    const int nameFieldX = colourButton.getRight();
    // The name field's background runs from the colour button to the solo button, so it frames
    // both the number prefix and the name label.
    ZolDrawMethods::labelBackground (
        g, {nameFieldX, fieldTop, soloButton.getX() - nameFieldX, height - fieldInset}, true);
    ZolDrawMethods::labelPrefix (g, juce::String (instanceNumber),
                                 {nameFieldX + numberPrefixX, prefixTop, numberPrefixWidth, prefixHeight});

    const int muteRight = muteButton.getRight();
    // The preset field starts just right of the mute button and is a fixed width, framing the
    // "Preset" prefix and the preset label.
    ZolDrawMethods::labelBackground (
        g, {muteRight + presetFieldX, fieldTop, presetFieldWidth, height - fieldInset}, true);
    ZolDrawMethods::labelPrefix (g, "Preset",
                                 {muteRight + presetPrefixX, prefixTop, presetPrefixWidth, prefixHeight});
}

void ZolInstanceHeaderComponent::mouseUp (const juce::MouseEvent& e)
{
    // Only a completed press on the preset label opens the browser; a press that isPressCutShort()
    // judges cut short does nothing.
    if (e.eventComponent == &presetLabel && !isPressCutShort (e))
        showPresetMenu();
}

void ZolInstanceHeaderComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Goes to the same toggle as mouseUp().
    if (e.eventComponent == &presetLabel)
        showPresetMenu();
}

void ZolInstanceHeaderComponent::refresh()
{
    showInstanceState (binding, nameLabel, colourSwatch);

    // An empty path shows "Default"; otherwise the name without folder or extension, so a path
    // ending in Strings/Warm with any extension shows Warm.
    const auto presetPath = binding.getValue<juce::String> (ZOL::PluginInstance::Preset);
    presetLabel.setText (
        presetPath.isEmpty()
            ? juce::String ("Default")
            : juce::File::createFileWithoutCheckingPath (presetPath).getFileNameWithoutExtension(),
        juce::dontSendNotification);

    // The number follows the instance's own moves only; others' moves leave it as it was.
    if (pluginInstance.getPositionIndex() != positionIndex)
        updateInstanceNumber();

    // The header's tint is the instance's colour.
    repaint();
}

void ZolInstanceHeaderComponent::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;
    // Every committed name edit also sets Renamed.
    binding.setValue (ZOL::PluginInstance::Name, nameLabel.getText());
    binding.setValue (ZOL::PluginInstance::Renamed, true);
}

void ZolInstanceHeaderComponent::selectedColourChanged()
{
    // The colour is stored in its string form, and ChangedColour is set along with it.
    binding.setValue (ZOL::PluginInstance::Colour, colourSwatch.getCurrentColour().toString());
    binding.setValue (ZOL::PluginInstance::ChangedColour, true);
}

void ZolInstanceHeaderComponent::buttonClicked (juce::Button* button)
{
    if (button == &presetMenuButton)
        showPresetMenu();
    else if (button == &saveButton)
        launchSaveDialog();
}

void ZolInstanceHeaderComponent::showPresetMenu()
{
    // showOrHide() creates the menu into presetMenu on first use and toggles its visibility after
    // that.
    ZolPresetMenu::showOrHide (presetMenu, getPluginInstance(), presetMenuButton,
                               binding.getContext().getPresetFolder());
}

void ZolInstanceHeaderComponent::launchSaveDialog()
{
    // A desktop dialog leaves the editor usable: a second click while it is open starts no second one.
    if (saveDialog != nullptr)
        return;

    const auto presetFolder = binding.getContext().getPresetFolder();
    const auto current = juce::File::createFileWithoutCheckingPath (
        binding.getValue<juce::String> (ZOL::PluginInstance::Preset));
    // Only an absolute stored path counts as the current preset; a relative or empty one becomes
    // an empty File, so saveDialogStartFolder() falls back to the preset folder.
    const auto start = saveDialogStartFolder (
        juce::File::isAbsolutePath (current.getFullPathName()) ? current : juce::File(), presetFolder);
    // A missing start folder is created so that the dialog can open there.
    if (!start.isDirectory())
        start.createDirectory();

    // The filter shows only files with the preset extension; usesNativeSaveDialog chooses between
    // the desktop dialog and JUCE's own.
    saveDialog = std::make_unique<juce::FileChooser> (
        saveDialogTitle, start, juce::String ("*.") + PresetManager::fileExtension, usesNativeSaveDialog);
    // The strip, and this header with it, may be rebuilt while the dialog is open.
    juce::Component::SafePointer<ZolInstanceHeaderComponent> header (this);
    saveDialog->launchAsync (saveDialogFlags,
                             [header] (const juce::FileChooser& chooser)
                             {
                                 // If the header was destroyed while the dialog was open, the
                                 // choice is dropped; its saveDialog went with it.
                                 if (header == nullptr)
                                     return;
                                 const auto chosen = chooser.getResult();
                                 // The chooser is still running this call: it goes once the call is over.
                                 juce::MessageManager::callAsync (
                                     [header]
                                     {
                                         if (header != nullptr)
                                             header->saveDialog.reset();
                                     });
                                 // A cancelled dialog gives an empty File, so nothing is saved.
                                 if (chosen != juce::File())
                                     header->saveTo (chosen);
                             });
}

juce::Result ZolInstanceHeaderComponent::saveTo (juce::File file)
{
    // The PresetManager does the writing; this method only reports a failure and passes the result
    // on.
    const auto result = pluginInstance.getPresetManager().savePreset (file);
    if (result.failed())
        reportFailedSave (file, result);
    return result;
}

void ZolInstanceHeaderComponent::reportFailedSave (const juce::File& file, const juce::Result& result)
{
    // The asynchronous box lets the caller return at once; it is shown over the editor window that
    // editorOf() finds.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Preset not saved",
                                            "The preset could not be saved as\n" + file.getFullPathName()
                                                + "\n\n" + result.getErrorMessage(),
                                            {}, editorOf (this));
}
