#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The ring of a delay: one channel, a write position and the ring's length in samples. */
struct DelayBuffer
{
    DelayBuffer() { setLength (0); }

    /** Not on the audio thread: resizes to the length and clears; the write position returns to 0. */
    void setLength (int newLength)
    {
        storage.setSize (1, juce::jmax (0, newLength), false, true, false);
        storage.clear();
        data = storage.getWritePointer (0);
        length = storage.getNumSamples();
        writePosition = 0;
    }

    juce::AudioBuffer<float> storage{1, 0};
    float* data = nullptr;
    int writePosition = 0;
    int length = 0;
};
