#pragma once

#include "dsp/Convolver.h"
#include "dsp/ImpulseResponseModulator.h"
#include "dsp/ReflectionIR.h"
#include "framework/PlaybackConfiguration.h"

/** Colours early reflections like a wall: convolves with a spectrum that wanders at random through a
    table interpolating, in numSteps steps, from a pair's first response to its second.

    The table (about 400 KB at 48 kHz) is read-only once built, so every filter set up with the same
    response pair, step count and sample rate shares one; each filter keeps its own walk and buffers. */
class WallFilter
{
public:
    WallFilter() = default;
    ~WallFilter() = default;

    /** FFT size for a sample rate: 1024 up to 48 kHz, 2048 up to 96 kHz, 4112 above (twice the response
        length of ReflectionIR::getLengthForSampleRate). */
    static int getFFTSizeForSampleRate (int sampleRate) noexcept;

    /** Not on the audio thread: adopts the configuration, sizes the convolver for its band and resets
        it. A new band drops the table until the next setup. */
    void initialize (const PlaybackConfiguration& config);

    /** Message thread, with the owner silent: takes (or builds) the table for the pair at the configured
        rate and starts the walk at row 0. */
    void setup (const ReflectionIR& ir);

    /** processAdd on the audio thread, releaseResources to reset; both by the owner. */
    Convolver<ImpulseResponseModulator>& getConvolver() noexcept { return convolver; }
    const Convolver<ImpulseResponseModulator>& getConvolver() const noexcept { return convolver; }

    const PlaybackConfiguration& getConfiguration() const noexcept { return configuration; }

    /** Number of tables alive in the whole process (shared ones count once). */
    static int getNumSharedTables();

private:
    PlaybackConfiguration configuration;
    Convolver<ImpulseResponseModulator> convolver;

    JUCE_DECLARE_NON_COPYABLE (WallFilter)
};
