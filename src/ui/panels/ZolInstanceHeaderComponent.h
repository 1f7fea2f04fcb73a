#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "ui/binding/ButtonAttachment.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/presets/ZolPresetMenu.h"
#include "ui/widgets/ZolButton.h"
#include "ui/widgets/ZolButtonLarge.h"
#include "ui/widgets/ZolColourPicker.h"
#include "ui/widgets/ZolLabel.h"
#include "ui/widgets/ZolMuteButton.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolSoloButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The top line of an instance's module strip: on/off, colour, number and name, solo and mute, the
    preset the instance is based on, the preset browser and "SAVE AS". Reads and writes the instance's
    own set only; every write is a user's click or edit. Message thread. */
class ZolInstanceHeaderComponent : public PluginInstanceComponent,
                                   public juce::Label::Listener,
                                   public juce::Button::Listener,
                                   public ColourListener
{
public:
    static constexpr const char* saveDialogTitle = "Save as ...";
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode
                                           | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting;

    ZolInstanceHeaderComponent (EditorContext& context, PluginInstance& instance);
    ~ZolInstanceHeaderComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A click or a double-click on the preset's name opens the browser. */
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    void labelTextChanged (juce::Label* label) override;
    void buttonClicked (juce::Button* button) override;
    void selectedColourChanged() override;

    /** Opens the preset browser the first time and shows or hides it afterwards. */
    void showPresetMenu();

    /** Opens the save dialog at saveDialogStartFolder(); a confirmed name is saved with saveTo(). */
    void launchSaveDialog();

    /** Saves the instance as a preset file (the extension is added when missing); a failure leaves the
        instance's preset as it was and says so in a message box over the editor. */
    juce::Result saveTo (juce::File file);

    /** Where the save dialog opens: the folder of the current preset when that preset is a file within
        the preset folder, else the preset folder. */
    static juce::File saveDialogStartFolder (const juce::File& currentPreset, const juce::File& presetFolder);

    /** The instance's place in the editor's list, counted from 1; 0 when it is not listed. */
    int getInstanceNumber() const noexcept { return instanceNumber; }

    /** The dialog in use while one is open. */
    juce::FileChooser* getSaveDialog() const noexcept { return saveDialog.get(); }

    /** Tests drive JUCE's own dialog; hosts get the desktop's. */
    void setUsesNativeSaveDialog (bool shouldUseNative) noexcept { usesNativeSaveDialog = shouldUseNative; }

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getPresetLabel() noexcept { return presetLabel; }
    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getColourButton() noexcept { return colourButton; }
    ColourComponent& getColourSwatch() noexcept { return colourSwatch; }
    juce::Button& getSoloButton() noexcept { return soloButton; }
    juce::Button& getMuteButton() noexcept { return muteButton; }
    juce::Button& getPresetMenuButton() noexcept { return presetMenuButton; }
    juce::Button& getSaveButton() noexcept { return saveButton; }
    /** The preset browser once "..." has opened it; null before. */
    ZolPresetMenu* getPresetMenu() const noexcept { return presetMenu.get(); }

private:
    void refresh();
    void updateInstanceNumber();
    void reportFailedSave (const juce::File& file, const juce::Result& result);

    int instanceNumber = 0;
    int positionIndex = 0;
    ZolLabel nameLabel;
    ZolOnOffButton onOffButton;
    ZolButton colourButton;
    ColourComponent colourSwatch{this};
    ZolSoloButton soloButton;
    ZolMuteButton muteButton;
    ZolLabel presetLabel;
    ZolButton presetMenuButton;
    ZolButtonLarge saveButton;
    std::unique_ptr<juce::FileChooser> saveDialog;
    bool usesNativeSaveDialog = true;
    // A child of the editor, owned here: it goes when the strip is rebuilt for another instance.
    std::unique_ptr<ZolPresetMenu> presetMenu;
    ParameterBinding binding;
    ButtonAttachment onOff, solo, mute;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolInstanceHeaderComponent)
};
