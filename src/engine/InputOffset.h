#pragma once

#include "dsp/DelayLine.h"
#include "engine/Bypasser.h"
#include "engine/InputOffsetParameters.h"
#include "framework/AsyncParameterListener.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/AudioProcessingComponentList.h"
#include "framework/HostValueWatch.h"
#include "framework/StereoAudioProcessingComponent.h"

class PluginParameters;

/** Removes the level and time difference between the two channels of a recording made with two spot
    microphones: attenuates the louder channel and delays the earlier one, by the instance's two offset
    parameters, with gain ramps of 200 ms and delay glides of 3 ms per sample of change. Its own switch
    (ZOL::InputOffset::Bypass) takes the correction out with a 200 ms cross-fade; the stage adds no
    latency, so the cross-fade's dry copy is not delayed either. The two offsets are host parameters and
    are read on the audio thread at the start of each block; the switch comes from the message thread. */
class InputOffset : public AudioProcessingComponent, public AsyncParameterListener, public Bypasser::Listener
{
public:
    static constexpr float maximumDelayMs = 15.0f;
    static constexpr float gainRampMs = 200.0f;
    static constexpr float glideMsPerSample = 3.0f;

    /** Watches the two offsets and the bypass switch of the instance set. */
    explicit InputOffset (PluginParameters& instanceParameters);
    ~InputOffset() override = default;

    /** Processing suspended: sizes the delay lines and the switch, then puts the current parameter values
        in force at once, without a glide or a fade. */
    void initialize() override;

    /** Delay lines and switch emptied and at rest at their targets. */
    void releaseResources() override;

    /** Audio thread: output = input corrected (the two may be the same buffer). While the switch rests
        bypassed, the input passes unchanged and undelayed and the stage does no work. */
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;

    /** Message thread, 100 ms after writes of the switch (and from initialize()). */
    void handleParameterChange() override;

    /** Processing suspended: offsets put in force whatever the host parameters say (until they next
        change) and the switch set; gains ramp, delays glide and the switch fades. */
    void setParameters (const InputOffsetParameters& newValues, bool bypassed);

    /** Audio thread, from the switch: entering the fade toward active starts the correction from empty
        lines at its current targets. */
    void bypassStateChanged() override;

    /** The offsets last put in force (audio thread, or with processing suspended). */
    const InputOffsetParameters& getParameters() const noexcept { return values; }
    const Bypasser& getBypasser() const noexcept { return bypasser; }
    const DelayLine& getDelayLine (int channel) noexcept { return delayLines[channel]; }

private:
    /** Audio thread, or processing suspended: new offsets from the host parameters start their ramps. */
    void followHostOffsets() noexcept;
    void setOffsets (const InputOffsetParameters& newValues) noexcept;

    PluginParameters& parameters;
    HostValueWatch gainOffset, delayOffset;
    StereoAudioProcessingComponent<DelayLine> delayLines;
    Bypasser bypasser{0};
    AudioProcessingComponentList components;
    InputOffsetParameters values;
};
