#include "dsp/MultiDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <map>
#include <mutex>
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
    ring.setSize (blockSize > 0 ? (juce::jmax (0, maxDelay) / blockSize + 2) * blockSize : 0);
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
struct FadeCache
{
    std::mutex lock;
    // Keyed by (equal power, rate, block size); the tables are MultiDelay::FadeTables.
    std::map<std::tuple<bool, int, int>, std::weak_ptr<const void>> tables;
};

FadeCache& getFadeCache()
{
    static FadeCache cache;
    return cache;
}
} // namespace

std::shared_ptr<const MultiDelay::FadeTables> MultiDelay::getSharedFadeTables (bool equalPower,
                                                                               int sampleRate, int blockSize)
{
    auto& cache = getFadeCache();
    const std::lock_guard<std::mutex> guard (cache.lock);
    const auto key = std::make_tuple (equalPower, sampleRate, blockSize);
    if (auto found = cache.tables[key].lock())
        return std::static_pointer_cast<const FadeTables> (found);

    for (auto it = cache.tables.begin(); it != cache.tables.end();)
        it = it->second.expired() ? cache.tables.erase (it) : std::next (it);

    auto tables = std::make_shared<FadeTables>();
    tables->equalPower = equalPower;
    tables->sampleRate = sampleRate;
    tables->blockSize = blockSize;
    if (equalPower)
    {
        // 0.4 s, made even so that the fade's halves meet on a whole sample.
        const float rate = (float)sampleRate;
        const int r = juce::roundToInt ((rate + rate) * 0.2);
        tables->length = r + (r % 2);
    }
    else
    {
        tables->length = 2 * blockSize;
    }

    // Built here rather than at the first fade, so that the audio thread never computes them. A block
    // past the end lets a fade's last block read whole.
    const int size = tables->length + blockSize;
    tables->in.setSize (size);
    tables->out.setSize (size);
    const int span = equalPower ? tables->length : (int)(tables->length * 0.5);
    for (int i = 0; i < size; ++i)
    {
        const float t = i < span ? (float)i / (float)span : 1.0f;
        tables->in[i] = std::sqrt (t);
        tables->out[i] = std::sqrt (1.0f - t);
    }

    cache.tables[key] = tables;
    return tables;
}

int MultiDelay::getNumSharedFadeTables()
{
    auto& cache = getFadeCache();
    const std::lock_guard<std::mutex> guard (cache.lock);
    int alive = 0;
    for (auto& entry : cache.tables)
        alive += entry.second.expired() ? 0 : 1;
    return alive;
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
    fadeTablesSized = true;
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

void MultiDelay::sumInto (const DelayMatrix& taps, float* dest, int numSamples) const noexcept
{
    const int length = ring.getSize();
    const float* const samples = ring.getData();
    for (const auto& tap : taps.taps)
    {
        // A tap beyond the ring would read samples not yet written; it is held at the longest delay the
        // ring can serve.
        const int delay = juce::jlimit (0, length - numSamples, (int)tap.delay);
        int read = writePosition - delay;
        if (read < 0)
            read += length;

        const int first = juce::jmin (numSamples, length - read);
        juce::FloatVectorOperations::addWithMultiply (dest, samples + read, tap.gain, first);
        if (first < numSamples)
            juce::FloatVectorOperations::addWithMultiply (dest + first, samples, tap.gain,
                                                          numSamples - first);
    }
}

void MultiDelay::process (const float* in, float* out, int numSamples) noexcept
{
    const int blockSize = juce::jmin (configuration.getMaximumBlockSize(), scratch.getSize());
    if (blockSize < 1 || ring.getSize() < blockSize)
        return;

    for (int done = 0; done < numSamples; done += blockSize)
        processBlock (in + done, out + done, juce::jmin (blockSize, numSamples - done));
}

void MultiDelay::processBlock (const float* in, float* out, int numSamples) noexcept
{
    const int length = ring.getSize();

    const int first = juce::jmin (numSamples, length - writePosition);
    juce::FloatVectorOperations::copy (ring.getData() + writePosition, in, first);
    if (first < numSamples)
        juce::FloatVectorOperations::copy (ring.getData(), in + first, numSamples - first);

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

    if (fadeSamplesLeft < 1 || !fadeTablesSized)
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
