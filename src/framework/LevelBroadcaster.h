#pragma once

#include "framework/MeteringBroadcaster.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The peak magnitude of the last processed block per output channel, linear (1.0 = full scale). A
    level read on the message thread may mix two consecutive blocks. */
class LevelBroadcaster : public MeteringBroadcaster
{
public:
    static constexpr int numChannels = 2;

    explicit LevelBroadcaster (const juce::String& id) : MeteringBroadcaster (id) {}

    /** Audio thread: measures the first numSamples of channels 0 and 1 and publishes them; a missing
        channel measures 0. Does nothing while nobody meters. Never blocks or allocates. */
    void publishPeaks (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        if (!isActive())
            return;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float peak = ch < buffer.getNumChannels() && numSamples > 0
                                   ? buffer.getMagnitude (ch, 0, numSamples)
                                   : 0.0f;
            level[ch].store (peak, std::memory_order_relaxed);
        }
        newData.store (1, std::memory_order_release);
    }

    /** Message thread; channel 0 or 1. */
    float getLevel (int channel) const noexcept
    {
        return juce::isPositiveAndBelow (channel, numChannels)
                   ? level[channel].load (std::memory_order_relaxed)
                   : 0.0f;
    }

private:
    std::atomic<float> level[numChannels]{{0.0f}, {0.0f}};
};
