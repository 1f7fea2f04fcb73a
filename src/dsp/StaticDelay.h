#pragma once

#include "dsp/FloatBuffer.h"
#include "framework/PlaybackConfiguration.h"

/** A fixed integer delay through a ring; in-place use delays by exactly the delay. */
class StaticDelay
{
public:
    /** Processing suspended: sets the delay and sizes (and clears) the ring, which must hold at least
        delay + the largest block. */
    void setup (int delaySamples, int ringLength);

    /** The usual ring for a block size: (delay / B + 2) × B samples. */
    static int ringLengthFor (int delaySamples, int blockSize) noexcept
    {
        return (delaySamples / blockSize + 2) * blockSize;
    }

    /** Zeroes the ring and returns to its start. */
    void reset() noexcept;

    /** Audio thread; in and out may be the same array. */
    void process (const float* in, float* out, int numSamples) noexcept;

    PlaybackConfiguration configuration;

private:
    int delay = 0;
    FloatBuffer ring;
    int writePosition = 0;
};
