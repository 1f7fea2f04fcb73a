#pragma once

#include "dsp/DelayLine.h"
#include "dsp/RampTarget.h"
#include "framework/AudioProcessingComponent.h"

#include <atomic>

struct ReflectionRenderSet;

/** The direct sound of one source-microphone pair: the pair's room input delayed by its propagation
    time (less the common offset) and weighted by distance and directivities. Delay changes glide at
    5 ms per sample of change, gain changes ramp over 200 ms. */
class SingleChannelDirectSignalGenerator : public AudioProcessingComponent
{
public:
    static constexpr float maximumDelayMs = 100.0f;
    static constexpr float gainRampMs = 200.0f;
    static constexpr float glideMsPerSample = 5.0f;
    static constexpr float msPerMetre = 2.915452f; // sound at 343 m/s
    static constexpr float secondsPerMetre = 0.002915452f;
    /** Bounds the gain of a source standing on a capsule (4 / distance). */
    static constexpr float minimumDistance = 0.1f;

    SingleChannelDirectSignalGenerator() = default;

    /** Processing suspended, or room simulator silent: sizes the ring for the configuration. */
    void initialize() override;

    /** Ring cleared, both ramps at their targets. */
    void releaseResources() override;

    /** Message thread: the pair's delay and gain from its direct path. */
    void setParameters (const ReflectionRenderSet& set, int directOffset);

    /** Any thread: the instance's direct gain, in force from the next block. */
    void setGain (float gain) noexcept { userGain.store (gain, std::memory_order_relaxed); }

    /** Audio thread: adds the delayed, weighted source into dest. */
    void processInto (const float* source, float* dest, int numSamples) noexcept;

    /** The gain of a direct path: directivities of both ends, 4 / distance, and 1 / (1 + 0.2 order). */
    static float baseGainFor (const ReflectionRenderSet& set);

    /** The delay of a path in samples against the common offset: never negative, never beyond limit. */
    static int delayFor (float distance, int sampleRate, int directOffset, int limit);

    float getBaseGain() const noexcept { return baseGain; }
    float getDelayTarget() const noexcept { return delayLine.delay.target; }
    const DelayLine& getDelayLine() const noexcept { return delayLine; }

private:
    /** Audio thread, or processing suspended: the gain ramps to the product of both gains. */
    void takeTargets() noexcept;

    DelayLine delayLine;
    float baseGain = 0.0f;
    // The path's gain from the frames and the instance's gain have writers on different threads; only
    // the audio thread multiplies them, so neither writer can undo the other's change.
    RampTarget delayTarget, baseGainTarget;
    float baseGainInForce = 0.0f;
    std::atomic<float> userGain{0.0f};
    juce::AudioBuffer<float> delayed{1, 0};
};
