#pragma once

#include "dsp/DelayBuffer.h"
#include "dsp/SmoothValue.h"
#include "framework/AudioProcessingComponent.h"

/** A ring with a gliding delay and a gain ramp. Never run through process(): its owner writes the three
    times, lets the chain initialise it, sets targets, and reads it with BufferOperations::applyDelay
    followed by the gain ramp. */
class DelayLine : public AudioProcessingComponent
{
public:
    DelayLine() = default;
    ~DelayLine() override = default;

    /** Processing suspended: sizes the ring for the maximum delay and block size and sets the ramp
        lengths. */
    void initialize() override;

    /** Silence at the current targets: ring cleared, both ramps snapped. */
    void releaseResources() override;

    float maximumDelayMs = 0.0f;
    float gainRampMs = 0.0f;
    float glideMsPerSample = 0.0f; // glide time per sample of delay change

    SmoothValue delay{}; // in samples, proportional
    SmoothValue gain{};
    DelayBuffer ring;

    int delayLimit = 0; // the largest delay in samples an owner may set
    int blockSize = 0;
};
