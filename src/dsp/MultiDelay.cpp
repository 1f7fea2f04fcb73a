#include "dsp/MultiDelay.h"

#include "dsp/SharedTableCache.h"
#include "dsp/WideRegisters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <tuple>

MultiDelay::MultiDelay() = default;

void MultiDelay::initialize (const PlaybackConfiguration& config)
{
    configuration = config;
    scratch.setSize (configuration.getMaximumBlockSize());
}

void MultiDelay::settle()
{
    if (hasPending.load())
    {
        const juce::SpinLock::ScopedLockType lock (pendingLock);
        std::swap (current, pending);
        hasPending = false;
        fadeSamplesLeft = -1;
    }
    else if (fadeSamplesLeft > 0)
    {
        std::swap (current, next);
        fadeSamplesLeft = -1;
    }
}

void MultiDelay::setMaximumDelay (int maxDelay)
{
    if (maxDelay == maximumDelay)
        return;

    maximumDelay = maxDelay;
    const int blockSize = configuration.getMaximumBlockSize();
    ringLength = blockSize > 0 ? (juce::jmax (0, maxDelay) / blockSize + 2) * blockSize : 0;
    ring.setSize (ringLength > 0 ? ringLength + blockSize : 0);
    writePosition = 0;
    settle();
}

struct MultiDelay::FadeTables
{
    bool equalPower = false;
    int sampleRate = 0, blockSize = 0, length = 0;
    FloatBuffer in, out;
};

namespace
{
// Keyed by (equal power, rate, block size).
SharedTableCache<std::tuple<bool, int, int>, MultiDelay::FadeTables>& getFadeCache()
{
    static SharedTableCache<std::tuple<bool, int, int>, MultiDelay::FadeTables> cache;
    return cache;
}

// Built when a delay takes them rather than at the first fade, so that the audio thread never
// computes them.
std::shared_ptr<const MultiDelay::FadeTables> buildFadeTables (bool equalPower, int sampleRate, int blockSize)
{
    auto tables = std::make_shared<MultiDelay::FadeTables>();
    tables->equalPower = equalPower;
    tables->sampleRate = sampleRate;
    tables->blockSize = blockSize;
    if (equalPower)
    {
        // 0.4 s, made even so that the fade's halves meet on a whole sample.
        const float rate = (float) sampleRate;
        const int r = juce::roundToInt ((rate + rate) * 0.2);
        tables->length = r + (r % 2);
    }
    else
    {
        tables->length = 2 * blockSize;
    }

    // A block past the end lets a fade's last block read whole.
    const int size = tables->length + blockSize;
    tables->in.setSize (size);
    tables->out.setSize (size);
    const int span = equalPower ? tables->length : (int) (tables->length * 0.5);
    for (int i = 0; i < size; ++i)
    {
        const float t = i < span ? (float) i / (float) span : 1.0f;
        tables->in[i] = std::sqrt (t);
        tables->out[i] = std::sqrt (1.0f - t);
    }
    return tables;
}
} // namespace

std::shared_ptr<const MultiDelay::FadeTables> MultiDelay::getSharedFadeTables (bool equalPower,
                                                                               int sampleRate, int blockSize)
{
    return getFadeCache().get (std::make_tuple (equalPower, sampleRate, blockSize),
                               [&] { return buildFadeTables (equalPower, sampleRate, blockSize); });
}

int MultiDelay::getNumSharedFadeTables()
{
    return getFadeCache().getNumAlive();
}

void MultiDelay::setFadeMode (bool equalPower)
{
    const int sampleRate = configuration.getSampleRate();
    const int blockSize = configuration.getMaximumBlockSize();
    if (fadeTables != nullptr && fadeTables->equalPower == equalPower && fadeTables->sampleRate == sampleRate
        && fadeTables->blockSize == blockSize)
        return;

    fadeTables = getSharedFadeTables (equalPower, sampleRate, blockSize);
    equalPowerFade = equalPower;
    fadeLength = fadeTables->length;
    fadeIn = fadeTables->in.getData();
    fadeOut = fadeTables->out.getData();
    settle();
}

void MultiDelay::setDelayMatrix (const DelayMatrix& taps)
{
    const juce::SpinLock::ScopedLockType lock (pendingLock);
    *pending = taps; // may grow the slot: this thread owns it
    hasPending = true;
}

void MultiDelay::reset()
{
    ring.clear();
    writePosition = 0;
    settle();
}

namespace
{
#if defined(__GNUC__)
// Eight floats; the compiler maps it onto whatever vector registers the target has.
using Lanes = float __attribute__ ((vector_size (32)));
#endif

#if defined(__GNUC__)
// One pass of runs of lanesPerRun x 8 samples from done on; returns where it stopped. Inlined, so that it
// is built for the caller's registers.
template <int lanesPerRun>
__attribute__ ((always_inline)) inline int addTapRuns (const float* const* reads, const float* gains,
                                                       int numTaps, float* dest, int done,
                                                       int numSamples) noexcept
{
    constexpr int run = lanesPerRun * 8;
    for (; done + run <= numSamples; done += run)
    {
        Lanes sum[lanesPerRun] = {};
        for (int t = 0; t < numTaps; ++t)
        {
            const float* const source = reads[t] + done;
            const float gain = gains[t];
            for (int k = 0; k < lanesPerRun; ++k)
            {
                Lanes samples;
                __builtin_memcpy (&samples, source + 8 * k, sizeof (samples));
                sum[k] += gain * samples;
            }
        }
        for (int k = 0; k < lanesPerRun; ++k)
        {
            Lanes out;
            __builtin_memcpy (&out, dest + done + 8 * k, sizeof (out));
            out += sum[k];
            __builtin_memcpy (dest + done + 8 * k, &out, sizeof (out));
        }
    }
    return done;
}
#endif

LUMARIS_WIDE_REGISTER_CLONES
void addTaps (const float* const* reads, const float* gains, int numTaps, float* dest,
              int numSamples) noexcept
{
    // A short run of the output is summed over all taps in registers before it is stored: the taps'
    // reads are independent, so their cache misses overlap, and the output is loaded and stored once.
    // Runs of 64 samples fetch each tap's pointer and gain half as often as runs of 32; every sample
    // still sums its taps in the same order.
    int done = 0;
#if defined(__GNUC__)
    done = addTapRuns<8> (reads, gains, numTaps, dest, done, numSamples);
    done = addTapRuns<4> (reads, gains, numTaps, dest, done, numSamples);
#endif

    for (; done < numSamples; ++done)
    {
        float sum = 0.0f;
        for (int t = 0; t < numTaps; ++t)
            sum += gains[t] * reads[t][done];
        dest[done] += sum;
    }
}
} // namespace

void MultiDelay::sumInto (const DelayMatrix& taps, float* dest, int numSamples) const noexcept
{
    constexpr int tapsAtOnce = 32;
    const float* reads[tapsAtOnce];
    float gains[tapsAtOnce];

    const int numTaps = (int) taps.taps.size();
    for (int first = 0; first < numTaps; first += tapsAtOnce)
    {
        const int count = juce::jmin (tapsAtOnce, numTaps - first);
        for (int i = 0; i < count; ++i)
        {
            const auto& tap = taps.taps[(size_t) (first + i)];
            // A tap beyond the ring would read samples not yet written; it is held at the longest delay
            // the ring can serve.
            const int delay = juce::jlimit (0, ringLength - numSamples, (int) tap.delay);
            const int read = writePosition - delay;
            reads[i] = ring.getData() + (read < 0 ? read + ringLength : read);
            gains[i] = tap.gain;
        }
        addTaps (reads, gains, count, dest, numSamples);
    }
}

void MultiDelay::process (const float* in, float* out, int numSamples) noexcept
{
    const int blockSize = juce::jmin (configuration.getMaximumBlockSize(), scratch.getSize());
    if (blockSize < 1 || ringLength < blockSize || ring.getSize() - ringLength < blockSize)
        return;

    for (int done = 0; done < numSamples; done += blockSize)
        processBlock (in + done, out + done, juce::jmin (blockSize, numSamples - done));
}

void MultiDelay::processBlock (const float* in, float* out, int numSamples) noexcept
{
    const int length = ringLength;
    float* const samples = ring.getData();

    const int first = juce::jmin (numSamples, length - writePosition);
    juce::FloatVectorOperations::copy (samples + writePosition, in, first);
    if (first < numSamples)
        juce::FloatVectorOperations::copy (samples, in + first, numSamples - first);

    // Keep the repeat of the first block in step with it.
    const int repeated = ring.getSize() - length;
    if (writePosition < repeated)
        juce::FloatVectorOperations::copy (samples + length + writePosition, samples + writePosition,
                                           juce::jmin (first, repeated - writePosition));
    if (first < numSamples)
        juce::FloatVectorOperations::copy (samples + length, samples,
                                           juce::jmin (numSamples - first, repeated));

    if (fadeSamplesLeft == 0)
    {
        std::swap (current, next);
        fadeSamplesLeft = -1;
    }

    if (fadeSamplesLeft == -1 && hasPending.load (std::memory_order_relaxed))
    {
        const juce::SpinLock::ScopedTryLockType lock (pendingLock);
        if (lock.isLocked())
        {
            std::swap (next, pending);
            hasPending = false;
            fadeSamplesLeft = fadeLength;
        }
    }

    if (fadeSamplesLeft < 1 || fadeTables == nullptr)
    {
        sumInto (*current, out, numSamples);
    }
    else
    {
        const int before = fadeSamplesLeft;
        const int after = juce::jmax (0, before - numSamples);
        fadeSamplesLeft = after;
        // Samples of the fade already done; the tables are read from there. (Counting in whole samples
        // keeps the index exact where a float fraction of the length would be off by one now and then.)
        const int done = fadeLength - before;
        float* const work = scratch.getData();
        juce::FloatVectorOperations::clear (work, numSamples);

        if (equalPowerFade)
        {
            sumInto (*current, work, numSamples);
            juce::FloatVectorOperations::multiply (work, fadeOut + done, numSamples);
            juce::FloatVectorOperations::add (out, work, numSamples);
            juce::FloatVectorOperations::clear (work, numSamples);
            sumInto (*next, work, numSamples);
            juce::FloatVectorOperations::multiply (work, fadeIn + done, numSamples);
            juce::FloatVectorOperations::add (out, work, numSamples);
        }
        else
        {
            const int half = fadeLength / 2;
            if (done < half)
            {
                sumInto (*current, work, numSamples);
                // The new set starts with the next block, even when this one ends the first half early.
                if (fadeLength - after >= half)
                    fadeSamplesLeft = half;
                juce::FloatVectorOperations::multiply (work, fadeOut + done, numSamples);
            }
            else
            {
                sumInto (*next, work, numSamples);
                juce::FloatVectorOperations::multiply (work, fadeIn + (done - half), numSamples);
            }
            juce::FloatVectorOperations::add (out, work, numSamples);
        }
    }

    writePosition = (writePosition + numSamples) % length;
}
