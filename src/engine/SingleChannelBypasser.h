#pragma once

#include "engine/CrossFadeGains.h"
#include "framework/PlaybackConfiguration.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** A one-channel cross-fade without delay compensation: the owner aligns the dry copy itself. Fades are
    linear over 200 ms. Its owner runs the per-block steps, and only in blocks in which it fades. */
class SingleChannelBypasser : public CrossFadeSwitch
{
public:
    static constexpr double fadeSeconds = 0.2;

    /** Built active. */
    SingleChannelBypasser();

    /** Not on the audio thread: sizes the dry copy and sets the fade length. */
    void initialize (const PlaybackConfiguration& configuration);

    /** Both ramps at their targets, dry copy cleared, state recomputed; the listener is not called. */
    void reset();

    /** Message thread: asks for a fade toward bypassed or active, taken at the next block. */
    void setBypassed (bool shouldBeBypassed) noexcept { fade.request.set (shouldBeBypassed ? 1.0f : 0.0f); }

    /** Audio thread, before the owner processes the channel: takes a waiting request, updates the state
        and, unless active at rest, keeps a dry copy. Returns the state. */
    int inputSignal (const float* channel, int numSamples);

    /** Audio thread, after the owner processed the channel: unless active at rest, mixes the faded dry
        copy into the faded channel. */
    void outputSignal (float* channel, int numSamples);

    /** Audio thread: takes a waiting request now (inputSignal() does so itself). An owner that runs the
        per-block steps only while fading calls it at the start of every block, so that it sees a fade
        begin. */
    void takeRequest() noexcept;

    /** Audio thread, between inputSignal() and outputSignal(): the dry copy, for an owner that delays it
        in place. */
    float* getDryChannel() noexcept { return dryCopy.getWritePointer (0); }

    void setListener (Listener* newListener) noexcept { listener = newListener; }
    int getState() const noexcept { return state; }
    const SmoothValue& getWetGain() const noexcept { return fade.wetGain; }
    const SmoothValue& getDryGain() const noexcept { return fade.dryGain; }

private:
    juce::AudioBuffer<float> dryCopy{1, 0};
    int state = activeAtRest;
    CrossFadeGains fade;
    Listener* listener = nullptr;
};
