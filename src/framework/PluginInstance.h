#pragma once

#include "framework/PluginParameters.h"

#include <atomic>

class HostController;
class PlaybackConfiguration;
class PresetManager;

/** An instance as the server and the editor see it: its parameter set, host controller, playback
    configuration and preset manager, and its place in the instance list (the position index). Lives
    exactly as long as the processor that owns it. */
class PluginInstance : public ParameterListener
{
public:
    /** Told when the position index changes; the server's sorted list while the instance is connected. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void positionIndexChanged (PluginInstance* instance) = 0;
    };

    /** Put first (written by the instance list on a drop). */
    static constexpr int positionFirst = -2;
    /** Not placed yet, or put last. */
    static constexpr int positionLast = -1;
    /** The largest stored index read as it is; a project holds a few hundred instances at most. */
    static constexpr int maxPositionIndex = 1 << 20;

    PluginInstance (PluginParameters& parameters, HostController& hostController,
                    PlaybackConfiguration& playbackConfiguration, PresetManager& presetManager);
    ~PluginInstance() override;

    /** The writer's thread: a PositionIndex write with notification. */
    void parameterChanged() override;

    /** Takes the PositionIndex value from the set; when it differs from the stored index it is stored
        and the listener re-sorts. */
    void updatePositionIndex();

    /** Without notification: stores the index and writes the parameter silently (the sorted list does
        this). With notification: only writes the parameter, and the set's listeners, this record among
        them, re-sort the list. Accepts positionFirst, positionLast and indices from 0 up. */
    void setPositionIndex (int index, juce::NotificationType notification);

    int getPositionIndex() const noexcept { return positionIndex.load(); }

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    Listener* getListener() const noexcept { return listener; }

    PluginParameters& getParameters() const noexcept { return parameters; }
    HostController& getHostController() const noexcept { return hostController; }
    PlaybackConfiguration& getPlaybackConfiguration() const noexcept { return playbackConfiguration; }
    PresetManager& getPresetManager() const noexcept { return presetManager; }

private:
    PluginParameters& parameters;
    HostController& hostController;
    PlaybackConfiguration& playbackConfiguration;
    PresetManager& presetManager;
    Listener* listener = nullptr;
    std::atomic<int> positionIndex{positionLast};

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};
