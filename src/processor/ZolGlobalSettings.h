#pragma once

#include "framework/SettingsFile.h"
#include "scene/MorphingSetting.h"

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings file: the version that last set it up and the early-reflection
    position-morphing switch. Change listeners hear when the switch changes. */
class ZolGlobalSettings : public MorphingSetting
{
public:
    static constexpr const char* pluginVersion = JucePlugin_VersionString;
    static constexpr const char* versionKey = "PluginVersion";
    static constexpr const char* morphingKey = "ER-Morphing";
    static constexpr int saveDelayMs = 3000;
    /** The folder of the maker's settings and shared data. */
    static constexpr const char* makerFolderName = "quillon-audio";
    static constexpr const char* settingsName = "Lumaris2";

    /** Host thread, while the global processor is built. */
    ZolGlobalSettings();
    ~ZolGlobalSettings() override;

    bool getERMorphing() const noexcept override { return erMorphing.load(); }

    /** Message thread (preferences window): sets the switch, tells the change listeners and has the
        settings file saved after its delay. The current value changes nothing. */
    void setERMorphing (bool shouldMorph);

    /** The settings file as loaded; it saves itself after a change. Message thread. */
    SettingsFile& getPropertiesFile() noexcept { return *file; }

    /** The folder presets live in; not created here. */
    juce::File getPresetDirectory() const;

    /** JUCE's options for a file of this name and form (the file is read and written by SettingsFile,
        which bounds what a damaged one can cost). */
    static juce::PropertiesFile::Options getOptions();
    static juce::File getSettingsFile();
    static juce::File getSharedDataDirectory();

private:
    std::unique_ptr<SettingsFile> file;
    std::atomic<bool> erMorphing{true};
};
