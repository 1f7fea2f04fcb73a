/*
 * Runs the bypasser's state machine between passing, fading out, silent and fading in. The message
 * thread only posts requests. applyRequest() turns a request into a state and a starting position,
 * and it runs at the start of each block, from takeRequest() and on release. processInPlace()
 * scales the buffer along the ramp while it counts the position down. At zero the fade ends in
 * silent or passing. The force methods set state and position directly and drop any waiting
 * request.
 */
#include "engine/SilenceCrossFadeBypasser.h"

void SilenceCrossFadeBypasser::initialize()
{
    // For example 0.2 s at 48000 Hz gives 9600 samples.
    fadeLength = juce::roundToInt (fadeSeconds * configuration.getSampleRate());
    position = 0;
}

void SilenceCrossFadeBypasser::releaseResources()
{
    applyRequest();
    const int s = state.load();
    // A fade cut short by the release lands at once on its target state.
    if (s == fadingOut)
        state.store (silent, std::memory_order_release);
    else if (s == fadingIn)
        state.store (passing, std::memory_order_release);
}

void SilenceCrossFadeBypasser::setBypassed (bool shouldBeSilent) noexcept
{
    request.store (shouldBeSilent ? requestSilence : requestPassing, std::memory_order_release);
}

void SilenceCrossFadeBypasser::forceSilence() noexcept
{
    request.store (none, std::memory_order_relaxed);
    if (state.load() == passing)
        position = fadeLength;
    state.store (silent, std::memory_order_release);
}

void SilenceCrossFadeBypasser::forcePassing() noexcept
{
    request.store (none, std::memory_order_relaxed);
    position = 0;
    state.store (passing, std::memory_order_release);
}

void SilenceCrossFadeBypasser::applyRequest() noexcept
{
    const int r = request.exchange (none, std::memory_order_acquire);
    if (r == none)
        return;

    const int s = state.load();
    const int p = position.load();
    const int L = fadeLength;

    // A reversed fade continues from the gain it has reached: the gain of fading out at p is p / L,
    // that of fading in at p is (L − p) / L, so the position becomes L − p either way.
    if (r == requestSilence)
    {
        // A silence request while silent or already fading out changes nothing, and likewise a
        // passing request while passing or fading in.
        if (s == passing)
        {
            position = L;
            state.store (fadingOut, std::memory_order_release);
        }
        else if (s == fadingIn)
        {
            // Example: L = 9600, fading in at p = 2400 (gain 0.75) becomes fading out at p = 7200,
            // gain 7200 / 9600 = 0.75.
            position = L - p;
            state.store (fadingOut, std::memory_order_release);
        }
    }
    else
    {
        if (s == silent)
        {
            position = L;
            state.store (fadingIn, std::memory_order_release);
        }
        else if (s == fadingOut)
        {
            position = L - p;
            state.store (fadingIn, std::memory_order_release);
        }
    }
}

void SilenceCrossFadeBypasser::processInPlace (juce::AudioBuffer<float>& buffer, int numSamples)
{
    applyRequest();

    const int s = state.load();
    if (s == passing)
        return;

    // Only the configured output channels are faded; further channels of the buffer pass as they
    // are.
    const int channels = juce::jmin (configuration.getNumOutputChannels(), buffer.getNumChannels());

    if (s == silent)
    {
        if (!buffer.hasBeenCleared())
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), numSamples);
        return;
    }

    const int L = fadeLength;
    // With L = 0 the fade position also starts at 0, so fading in ends at once in passing and
    // fading out clears the block and ends in silent.
    const float inverseLength = L > 0 ? 1.0f / (float) L : 0.0f;
    const int start = position.load();
    int p = start;

    for (int ch = 0; ch < channels; ++ch)
    {
        float* samples = buffer.getWritePointer (ch);
        // Each channel restarts from the same position, so all channels follow one ramp; the
        // position after the last channel is kept.
        p = start;
        if (s == fadingIn)
        {
            // The gain (L − p) / L rises as p falls: with L = 9600, p = 9600 gives 0 and p = 4800
            // gives 0.5. Samples after p reaches 0 stay at full level.
            for (int i = 0; i < numSamples && p > 0; ++i, --p)
                samples[i] *= (float) (L - p) * inverseLength;
        }
        else
        {
            for (int i = 0; i < numSamples; ++i)
            {
                if (p < 1)
                {
                    juce::FloatVectorOperations::clear (samples + i, numSamples - i);
                    break;
                }
                // The gain here equals p / L, so it falls toward 0; once p drops below 1 the rest
                // of the channel is cleared.
                samples[i] *= 1.0f - (float) (L - p) * inverseLength;
                --p;
            }
        }
    }

    // Without channels the fade still moves on by the block.
    if (channels == 0)
        p = juce::jmax (0, start - numSamples);

    position = p;
    // At zero the fade is over and the state settles on its target.
    if (p == 0)
        state.store (s == fadingIn ? passing : silent, std::memory_order_release);
}
