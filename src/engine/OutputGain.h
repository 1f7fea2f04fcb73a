#pragma once

#include "dsp/SmoothValue.h"
#include "engine/GroupEnvironment.h"
#include "framework/AsyncParameterListener.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/HostValueWatch.h"
#include "framework/PluginParameters.h"

#include <atomic>

/** The last gain of an instance's chain: the instance's output level with a +4.5 dB make-up, its
    group's output level, mute and solo, combined into one factor that every change reaches through a
    200 ms linear ramp. The instance's level is the host's and is read on the audio thread; the rest
    comes from the message thread. */
class OutputGain : public AudioProcessingComponent,
                   public AsyncParameterListener,
                   private juce::ChangeListener
{
public:
    static constexpr float makeUpGain = 1.678804f; // +4.5 dB
    static constexpr double rampSeconds = 0.2;

    /** Host thread, while the chain is built. Without an environment (no process-wide processor yet),
        solo is never active and there is no group level: it reads as 0 dB. */
    OutputGain (PluginParameters& instanceSet, GroupEnvironment* environment);
    ~OutputGain() override;

    /** Processing suspended: the ramp length for the configuration's rate. */
    void initialize() override;

    /** The ramp snaps to its target. */
    void releaseResources() override;

    /** Message thread: recomputes the group, mute and solo factor after a write to one of the watched
        values, a solo-mode change, and once at construction. */
    void handleParameterChange() override;

    /** Message thread, or a thread holding it: the solo mode and the watched values now, not at the
        next tick. */
    void bringUpToDate() override;

    /** Message thread: the solo mode changed. */
    void soloModeChanged() { handleParameterChange(); }

    /** Audio thread: applies the ramp to every channel of the block; a host write of the level made
        before the call starts the ramp here. */
    void applyGain (juce::AudioBuffer<float>& buffer, int numSamples);

    const SmoothValue& getGainRamp() const noexcept { return gain; }
    int getGroupNumber() const noexcept { return groupNumber; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { soloModeChanged(); }
    void followTarget() noexcept;

    PluginParameters& instanceSet;
    PluginParameters* groupSet = nullptr;
    GroupEnvironment* const environment;
    int groupNumber = 1;
    SmoothValue gain{};
    HostValueWatch instanceLevel;
    float instanceGain = 0.0f;
    std::atomic<float> groupMuteSoloGain{0.0f};
};
