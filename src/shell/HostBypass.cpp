#include "shell/HostBypass.h"

#include <algorithm>

void HostBypass::prepare (int sampleRate, int maximumBlockSize, int latencySamples)
{
    delayLine.setSize (2, juce::jmax (1, latencySamples));
    dry.setSize (2, juce::jmax (1, maximumBlockSize));
    step = 1.0f / (float) juce::jmax (1, juce::roundToInt (fadeSeconds * sampleRate));
    reset();
}

void HostBypass::reset()
{
    delayLine.clear();
    dry.clear();
    position = 0;
}

void HostBypass::makeDelayedDryCopy (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int length = delayLine.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* delayed = delayLine.getWritePointer (ch);
        auto* out = dry.getWritePointer (ch);
        juce::FloatVectorOperations::copy (out, buffer.getReadPointer (ch), numSamples);
        // Swapped in runs up to the ring's end, which the compiler vectorises; a sample at a time
        // this was the costliest step of a render call.
        for (int done = 0, pos = position; done < numSamples;)
        {
            const int run = juce::jmin (numSamples - done, length - pos);
            std::swap_ranges (out + done, out + done + run, delayed + pos);
            done += run;
            pos = pos + run == length ? 0 : pos + run;
        }
    }
    position = (position + numSamples) % length;
}

void HostBypass::writeDryIntoRing (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const int length = delayLine.getNumSamples();
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* delayed = delayLine.getWritePointer (ch);
        const auto* in = buffer.getReadPointer (ch);
        for (int done = 0, pos = position; done < numSamples;)
        {
            const int run = juce::jmin (numSamples - done, length - pos);
            juce::FloatVectorOperations::copy (delayed + pos, in + done, run);
            done += run;
            pos = pos + run == length ? 0 : pos + run;
        }
    }
    position = (position + numSamples) % length;
}

void HostBypass::process (juce::AudioBuffer<float>& buffer, int numInputChannels, bool bypassed,
                          AudioProcessingComponent* chain)
{
    const int numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() < 2)
        return;
    if (numInputChannels == 1 && bypassed)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    if (numSamples > dry.getNumSamples())
    {
        // Not prepared for a block this long: no dry copy to offer.
        if (!bypassed && chain != nullptr)
            chain->process (buffer, buffer, numSamples);
        return;
    }

    if (numInputChannels == 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    // Playing and not fading, the dry signal is not heard: the ring only has to take the input, for a
    // bypass that may start with the next block.
    if (!bypassed && mix == 0.0f)
        writeDryIntoRing (buffer, numSamples);
    else
        makeDelayedDryCopy (buffer, numSamples);

    if (chain != nullptr)
        chain->process (buffer, buffer, numSamples);

    const float target = bypassed ? 1.0f : 0.0f;
    if (mix == target)
    {
        if (bypassed)
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, dry, ch, 0, numSamples);
        return;
    }

    const float direction = bypassed ? step : -step;
    for (int i = 0; i < numSamples; ++i)
    {
        mix = juce::jlimit (0.0f, 1.0f, mix + direction);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            out[i] += mix * (dry.getSample (ch, i) - out[i]);
        }
    }
}
