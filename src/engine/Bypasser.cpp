#include "engine/Bypasser.h"

#include "dsp/BufferOperations.h"

Bypasser::Bypasser (int latencyOfDryCopy) : dryLatency (juce::jmax (0, latencyOfDryCopy))
{
    releaseResources();
}

void Bypasser::initialize()
{
    latency = dryLatency;
    writePosition = latency;
    readPosition = 0;

    const int blockSize = juce::jmax (1, configuration.getMaximumBlockSize());
    dryRing.setSize (2, latency + blockSize, false, false, false);
    dryRing.clear();

    fade.setFadeTime (fadeSeconds, configuration.getSampleRate());
}

void Bypasser::releaseResources()
{
    fade.settle();

    writePosition = latency;
    readPosition = 0;
    if (dryRing.getNumSamples() > latency)
        for (int ch = 0; ch < dryRing.getNumChannels(); ++ch)
            dryRing.clear (ch, 0, latency);

    state = fade.dryGain.target != 1.0f ? activeAtRest : bypassedAtRest;
}

void Bypasser::takeRequest() noexcept
{
    fade.takeRequest();
}

void Bypasser::inputSignal (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (fade.updateState (state) && listener != nullptr)
        listener->bypassStateChanged();

    // The ring is written even at rest in the active state, so that a fade toward bypassed finds the
    // last 192 input samples there: a ring filled only from the fade's start would bring the dry signal
    // in 192 samples into the fade, at a gain already 2 % up, as a step.
    if (numSamples < 1 || dryRing.getNumSamples() == 0 || buffer.getNumChannels() < 2)
        return;

    // At rest only the block's last `latency` samples can ever be read (by a fade that starts later), so
    // the rest is not copied: nothing at all without latency.
    const int length = dryRing.getNumSamples();
    const int skipped = state == activeAtRest ? juce::jmax (0, numSamples - latency) : 0;
    const int start = (writePosition + skipped) % length;
    const int count = numSamples - skipped;
    const int first = juce::jmin (count, length - start);
    for (int ch = 0; ch < 2 && count > 0; ++ch)
    {
        dryRing.copyFrom (ch, start, buffer, ch, skipped, first);
        if (first < count)
            dryRing.copyFrom (ch, 0, buffer, ch, skipped + first, count - first);
    }
    writePosition += numSamples;
    if (writePosition >= length)
        writePosition -= length;
}

void Bypasser::outputSignal (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (numSamples < 1 || dryRing.getNumSamples() == 0 || buffer.getNumChannels() < 2)
        return;

    if (state == activeAtRest)
    {
        readPosition = (readPosition + numSamples) % dryRing.getNumSamples();
        return;
    }

    BufferOperations::applyGain (buffer, fade.wetGain, numSamples);

    const int length = dryRing.getNumSamples();
    float* const out[2] = {buffer.getWritePointer (0), buffer.getWritePointer (1)};
    float* const dry[2] = {dryRing.getWritePointer (0), dryRing.getWritePointer (1)};

    int done = 0;
    int p = readPosition;
    while (done < numSamples)
    {
        const int k = juce::jmin (numSamples - done, length - p);

        if (fade.dryGain.isRunning())
        {
            for (int i = 0; i < k; ++i)
            {
                const float g = fade.dryGain.nextValue();
                for (int ch = 0; ch < 2; ++ch)
                {
                    dry[ch][p + i] *= g;
                    out[ch][done + i] += dry[ch][p + i];
                }
            }
        }
        else if (fade.dryGain.target == 1.0f)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::add (out[ch] + done, dry[ch] + p, k);
        }
        else if (fade.dryGain.target != 0.0f)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::addWithMultiply (out[ch] + done, dry[ch] + p,
                                                              fade.dryGain.target, k);
        }

        done += k;
        p += k;
        if (p >= length)
            p -= length;
    }
    readPosition = p;
}
