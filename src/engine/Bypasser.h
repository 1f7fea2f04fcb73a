#pragma once

#include "engine/CrossFadeGains.h"
#include "framework/AudioProcessingComponent.h"

/** A click-free two-channel switch around a stretch of the chain: cross-fades between the stretch's
    output (wet) and a copy of its input (dry) delayed by the system latency, so that dry and wet line
    up around a stretch of that latency. Every fade is linear over 200 ms; the state is recomputed from
    the two ramps at each inputSignal(). */
class Bypasser : public AudioProcessingComponent, public CrossFadeSwitch
{
public:
    static constexpr int systemLatency = 192;
    static constexpr double fadeSeconds = 0.2;

    /** Built active. dryLatency is the delay of the dry copy: the latency of the wrapped stretch. */
    explicit Bypasser (int dryLatency = systemLatency);
    ~Bypasser() override = default;

    /** Processing suspended: sizes the dry ring and sets the fade length for the configuration. */
    void initialize() override;

    /** Ends any fade at its target and empties the ring; the listener is not called. */
    void releaseResources() override;

    /** Message thread: asks for a fade toward bypassed or active; the audio thread starts it at its
        next block. Asking for the state a fade is already heading to leaves the fade alone. */
    void setBypassed (bool shouldBeBypassed) noexcept { fade.request.set (shouldBeBypassed ? 1.0f : 0.0f); }

    /** Audio thread, before the wrapped stretch runs: takes a waiting request, updates the state and
        keeps the dry copy. */
    void inputSignal (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Audio thread, after the wrapped stretch wrote its output into buffer: applies the cross-fade. */
    void outputSignal (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Audio thread: takes a waiting request now (inputSignal() does so itself). An owner that skips its
        stretch while bypassed at rest calls it first, so that a request to become active is seen. */
    void takeRequest() noexcept;

    void setListener (Listener* newListener) noexcept { listener = newListener; }

    int getState() const noexcept { return state; }
    /** True at rest in the bypassed state: the wrapped stretch contributes nothing and may be skipped. */
    bool isBypassedAtRest() const noexcept
    {
        return !fade.wetGain.isRunning() && fade.dryGain.target == 1.0f;
    }
    const SmoothValue& getWetGain() const noexcept { return fade.wetGain; }
    const SmoothValue& getDryGain() const noexcept { return fade.dryGain; }

private:
    juce::AudioBuffer<float> dryRing{1, 0};
    const int dryLatency;
    int latency = 0;
    int writePosition = 0;
    int readPosition = 0;
    int state = activeAtRest;
    CrossFadeGains fade;
    Listener* listener = nullptr;
};
