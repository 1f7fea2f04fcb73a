#pragma once

#include "OutputHealth.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testhost
{
struct RenderedNoise
{
    OutputHealth health;
    /** Mean square of the last second (or of all when shorter), non-finite samples left out. */
    double lastSecondMeanSquare = 0.0;
    /** Wall time the render took; more than the audio's own length when the instance is slower. */
    double wallSeconds = 0.0;

    double lastSecondDb() const { return 10.0 * std::log10 (lastSecondMeanSquare + 1.0e-30); }
};

/** Noise (-1 to 1, stereo) through the instance for `seconds`, paced to the wall clock so that the
    plug-in's timers (the scene render, the frame hand-over, the parameter ticks) run in between as in a
    host. */
RenderedNoise renderNoiseInRealTime (juce::AudioPluginInstance& instance, double rate, int blockSize,
                                     double seconds, int seed);

/** The process's resident memory at its highest since the last reset, in bytes (Linux's VmHWM); 0 when
    it cannot be read. */
juce::int64 peakResidentBytes();

/** The process's resident memory now, in bytes (Linux's VmRSS); 0 when it cannot be read. */
juce::int64 residentBytes();

/** Starts a new high-water mark of resident memory at the present use; false when Linux refuses. */
bool resetPeakResident();
} // namespace testhost
