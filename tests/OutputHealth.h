#pragma once

// Shared by the unit tests and the test host: what a render put out, sample by sample.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** Counts the non-finite and the subnormal samples of the blocks scanned, and the peak of the others. */
struct OutputHealth
{
    juce::int64 nonFinite = 0, subnormal = 0;
    float peak = 0.0f;

    void scan (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample (ch, i);
                if (!std::isfinite (x))
                    ++nonFinite;
                else if (std::fpclassify (x) == FP_SUBNORMAL)
                    ++subnormal;
                else
                    peak = juce::jmax (peak, std::abs (x));
            }
    }

    /** Every sample finite and none subnormal. */
    bool clean() const { return nonFinite == 0 && subnormal == 0; }

    juce::String describe() const
    {
        return " (" + juce::String (nonFinite) + " non-finite, " + juce::String (subnormal)
               + " subnormal, peak " + juce::String (peak, 3) + ")";
    }
};
