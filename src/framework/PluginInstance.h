#pragma once

#include "framework/PluginParameters.h"

class HostController;
class PlaybackConfiguration;
class PresetManager;

/** An instance as the server and the editor see it. Scaffold: holds its references and registers the
    position index; the server's instance database completes it. */
class PluginInstance
{
public:
    PluginInstance (PluginParameters& parameters, HostController& hostController,
                    PlaybackConfiguration& playbackConfiguration, PresetManager& presetManager);

    PluginParameters& getParameters() const noexcept { return parameters; }
    HostController& getHostController() const noexcept { return hostController; }
    PlaybackConfiguration& getPlaybackConfiguration() const noexcept { return playbackConfiguration; }
    PresetManager& getPresetManager() const noexcept { return presetManager; }

private:
    PluginParameters& parameters;
    HostController& hostController;
    PlaybackConfiguration& playbackConfiguration;
    PresetManager& presetManager;
};
