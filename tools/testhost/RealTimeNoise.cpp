/*
 * Renders seeded stereo noise through an instance, paced to the wall clock, and collects the
 * output's health and the mean square of the final second. It also reads the process's resident
 * memory from Linux's /proc/self/status. Both memory readers go through one parser that takes the
 * number after a field name.
 */
#include "RealTimeNoise.h"

namespace testhost
{
RenderedNoise renderNoiseInRealTime (juce::AudioPluginInstance& instance, double rate, int blockSize,
                                     double seconds, int seed)
{
    RenderedNoise result;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (seed);
    // At 48000 Hz and 256 samples a block lasts 5.333 ms, and the loop runs while a block's start
    // is before the end, so one second makes 188 blocks.
    const double blockMs = 1000.0 * blockSize / rate;
    // Clamped at 0, so a render shorter than a second measures every block.
    const double lastSecondFromMs = juce::jmax (0.0, (seconds - 1.0) * 1000.0);
    double squares = 0.0;
    juce::int64 counted = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int b = 0; b * blockMs < seconds * 1000.0; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
        instance.processBlock (block, midi);
        result.health.scan (block);
        // Only blocks that start within the last second are measured; the health scan above still
        // saw any non-finite samples left out here.
        if (b * blockMs >= lastSecondFromMs)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (const float x = block.getSample (ch, i); std::isfinite (x))
                    {
                        squares += (double) x * x;
                        ++counted;
                    }

        // Due times count from the start, not from the previous block, so lateness does not add
        // up; waits of a millisecond or less are not slept.
        const auto due = start + (b + 1) * blockMs;
        if (const auto wait = due - juce::Time::getMillisecondCounterHiRes(); wait > 1.0)
            juce::Thread::sleep ((int) wait);
    }
    result.wallSeconds = (juce::Time::getMillisecondCounterHiRes() - start) * 0.001;
    result.lastSecondMeanSquare = counted > 0 ? squares / (double) counted : 0.0;
    return result;
}

static juce::int64 statusBytes (const char* field)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    const auto line =
        status.fromFirstOccurrenceOf (field, false, false).upToFirstOccurrenceOf ("\n", false, false);
    // If the file or field is missing, the text is empty and this gives 0.
    return line.trim().getLargeIntValue() * 1024; // in kB
}

juce::int64 peakResidentBytes()
{
    return statusBytes ("VmHWM:");
}

juce::int64 residentBytes()
{
    return statusBytes ("VmRSS:");
}

bool resetPeakResident()
{
    // 5 resets the high-water mark (Linux 4.0 and later).
    return juce::File ("/proc/self/clear_refs").replaceWithText ("5");
}
} // namespace testhost
