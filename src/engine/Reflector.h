#pragma once

#include "dsp/FloatBuffer.h"
#include "dsp/MultiDelay.h"
#include "dsp/WallFilter.h"

/** One early-reflection unit: a multi-tap delay that places the reflections, then a wall filter that
    colours them. */
class Reflector
{
public:
    Reflector() = default;

    /** With the owner silent: initialises the wall filter and the delay, sizes the output buffer. */
    void initialize (const PlaybackConfiguration& config);

    /** With the owner silent: silences the wall filter and the delay; a waiting tap set is installed at
        once. */
    void releaseResources();

    /** Audio thread: adds the taps of in, wall-filtered, into out. */
    void processAdd (const float* in, float* out, int numSamples) noexcept;

    WallFilter& getWallFilter() noexcept { return wallFilter; }
    MultiDelay& getMultiDelay() noexcept { return multiDelay; }

private:
    WallFilter wallFilter;
    MultiDelay multiDelay;
    FloatBuffer output;

    JUCE_DECLARE_NON_COPYABLE (Reflector)
};
