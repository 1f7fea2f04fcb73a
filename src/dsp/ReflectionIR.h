#pragma once

/** A pair of built-in wall responses (WAV files in memory: mono, 32-bit float, 48 kHz, 512 samples) and
    the number of steps a wall filter morphs in between. Built on the stack by its users; it refers to
    the data without owning it. */
class ReflectionIR
{
public:
    ReflectionIR (const void* firstData, int firstSize, const void* secondData, int secondSize, int steps)
        : first (firstData), firstBytes (firstSize), second (secondData), secondBytes (secondSize),
          numSteps (steps)
    {
    }
    virtual ~ReflectionIR() = default;

    /** Response length for a sample rate: 512 up to 48 kHz, 1024 up to 96 kHz, 2056 above. */
    static int getLengthForSampleRate (int sampleRate) noexcept;

    /** Not on the audio thread. Fills left with the first response and right with the second,
        getLengthForSampleRate (sampleRate) floats each, resampled from 48 kHz when the rate differs.
        Data that JUCE cannot read as WAV gives silence. */
    virtual void getIRs (float* left, float* right, int sampleRate) const;

    const void* first;
    int firstBytes;
    const void* second;
    int secondBytes;
    int numSteps;
};
