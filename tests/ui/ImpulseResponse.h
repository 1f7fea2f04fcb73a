#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The instance's stereo response to an impulse into both inputs over half a second (whole blocks),
    rendered in blocks of 256 as a host would. Message thread in the editor tests, as the frames arrive there.
 */
inline juce::AudioBuffer<float> impulseResponse (juce::AudioProcessor& processor)
{
    constexpr int block = 256, length = (24000 + block - 1) / block * block;
    juce::AudioBuffer<float> response (2, length), buffer (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        buffer.clear();
        if (start == 0)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, 0, 1.0f);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            response.copyFrom (c, start, buffer, c, 0, block);
    }
    return response;
}
