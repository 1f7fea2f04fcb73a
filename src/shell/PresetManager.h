#pragma once

#include "framework/AsyncParameterListener.h"
#include "framework/PluginParameters.h"
#include "shell/Preset.h"

/** The instance's preset loader and saver. Keeps the instance's Preset parameter (the full path of the
    preset the instance is based on, saved with the host state) and a current preset that follows it,
    so that the preset's texts are known after a host restore too. */
class PresetManager : public AsyncParameterListener
{
public:
    static constexpr const char* fileExtension = "zol2preset";

    /** The thread that builds the instance. */
    explicit PresetManager (PluginParameters& instanceParameters);
    ~PresetManager() override;

    /** Message thread: reloads the current preset when the Preset parameter names another file. Writes
        no parameter; a file that cannot be loaded is ignored. */
    void updateLoadedPreset();

    /** Message thread (timer). */
    void handleParameterChange() override;

    /** Message thread: loads a preset file and applies its values to the instance. A name or colour the
        user set by hand stays. A failure changes nothing. */
    juce::Result loadPreset (const juce::File& file);

    /** Message thread: saves the instance's preset values to a file; the caller's file gains the
        extension when it lacks it. On success the Preset parameter names the file. */
    juce::Result savePreset (juce::File& file);

    /** The preset the instance is based on (its texts are the ones the next save writes). */
    Preset& getCurrentPreset() noexcept { return currentPreset; }

    /** The identifiers a preset never carries: where the instance sits and what it was told by hand. */
    static bool isCarriedInPresets (int id) noexcept;

private:
    PluginParameters& parameters;
    Preset currentPreset;
    juce::Array<int> presetIdentifiers;

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
