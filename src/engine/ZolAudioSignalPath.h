#pragma once

#include "dsp/StereoChannelConverter.h"
#include "engine/Bypasser.h"
#include "engine/RoomSimulator.h"
#include "engine/InputOffset.h"
#include "engine/InputOffsetDetector.h"
#include "engine/OutputGain.h"
#include "framework/AsyncParameterListener.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/AudioProcessingComponentList.h"
#include "framework/LevelBroadcaster.h"
#include "framework/PluginParameters.h"

/** One instance's whole chain, called in place with the host buffer once per block.

    Its process() calls every stage's block operations itself in one fixed order, so that one place
    decides which buffer each stage reads and writes; the stage list only hands out the configuration
    and initialises and resets the stages. The instance bypass wraps everything after the channel
    conversion (output gain included), prelisten wraps the room simulator only. */
class ZolAudioSignalPath : public AudioProcessingComponent, public AsyncParameterListener
{
public:
    /** The chain's delay: only the air absorption delays (filtered or dry), every other stage is
        immediate. */
    static constexpr int latency = ZolAirAbsorption::latency;
    static_assert (Bypasser::systemLatency == latency,
                   "the instance bypass must delay its dry signal as the chain does");

    /** Host thread, while the instance is created. Without an environment (no process-wide processor
        yet) the chain knows no groups: no solo, no group level and no scene. */
    ZolAudioSignalPath (PluginParameters& instanceSet, GroupEnvironment* environment);
    ~ZolAudioSignalPath() override;

    /** Processing suspended: hands the configuration to every stage, then initialises them. */
    void initialize() override;

    /** Render thread: one block; numSamples never exceeds the configured largest block. */
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;

    /** Processing suspended: resets every stage. */
    void releaseResources() override;

    /** Message thread, or a host thread holding it: every stage's pending parameter change, then the
        room simulator's first frame of the current state. */
    void bringUpToDate() override;

    /** Message thread: follows the instance bypass and prelisten switches. */
    void handleParameterChange() override;

    OutputGain& getOutputGain() noexcept { return outputGain; }
    RoomSimulator& getRoomSimulator() noexcept { return roomSimulator; }
    InputOffset& getInputOffset() noexcept { return inputOffset; }
    LevelBroadcaster& getOutputLevel() noexcept { return outputLevel; }

private:
    PluginParameters& instanceSet;
    AudioProcessingComponentList stages;
    StereoChannelConverter channelConverter;
    Bypasser instanceBypasser;
    InputOffset inputOffset;
    InputOffsetDetector inputOffsetDetector;
    Bypasser prelistenBypasser;
    RoomSimulator roomSimulator;
    OutputGain outputGain;
    LevelBroadcaster outputLevel;

    JUCE_DECLARE_NON_COPYABLE (ZolAudioSignalPath)
};
