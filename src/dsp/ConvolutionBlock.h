#pragma once

#include "dsp/ZolFFT.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The overlap-add engine shared by the block convolvers: FFT size N, half block N/2, latency N/2.

    Input is gathered into the first half of an N-sample block; every N/2 samples the block is
    transformed, multiplied by the spectrum the owner supplies and transformed back, and the result is
    overlap-added into two output halves that are read out one after the other. A silent half block
    is not transformed: its product is silence, so only the previous block's tail remains to play. */
class ConvolutionBlock
{
public:
    /** Not on the audio thread: sizes every buffer for N and the host block size, and resets. */
    void prepare (int fftSize, int hostBlockSize);

    /** Silence, and a new random start within the half block (a multiple of the host block size), so
        that convolvers reset together transform in different host blocks. Real-time safe. */
    void reset() noexcept;

    /** Audio thread. Runs numSamples samples; spectrumForNextBlock() is called once per transform block
        and returns the spectrum to multiply with. Add selects adding into out instead of copying. */
    template <bool add, typename SpectrumSource>
    void run (const float* in, float* out, int numSamples, SpectrumSource&& spectrumForNextBlock) noexcept
    {
        const int half = fftSize / 2;
        int done = 0;
        while (done < numSamples)
        {
            const int k = juce::jmin (numSamples - done, half - position);
            const float* source = overlapOut.getData() + outputHalf * half + position;

            // Input first, so that in-place use is safe.
            juce::FloatVectorOperations::copy (inputBlock.getData() + position, in + done, k);
            if (!inputSounding)
                inputSounding = !isSilent (in + done, k);
            if constexpr (add)
                addInto (out + done, source, k);
            else
                juce::FloatVectorOperations::copy (out + done, source, k);

            position += k;
            if (position == half)
            {
                position = 0;
                outputHalf = 1 - outputHalf;
                transformBlock (spectrumForNextBlock());
            }
            done += k;
        }
    }

    int getFFTSize() const noexcept { return fftSize; }
    int getPosition() const noexcept { return position; }
    ZolFFT& getFFT() noexcept { return fft; }

    /** Whether every sample is zero (NaN counts as sound). */
    static bool isSilent (const float* samples, int numSamples) noexcept;

private:
    void transformBlock (const float* spectrum) noexcept;
    static void addInto (float* dest, const float* source, int numSamples) noexcept;

    int fftSize = 0;
    ZolFFT fft;
    FloatBuffer inputBlock; // only the first half is ever written; the rest stays zero
    int position = 0;
    int outputHalf = 0;
    bool inputSounding = false; // a sample of the half block gathered so far is not zero
    int hostBlockSize = 0;
    FloatBuffer work, overlapOut; // work: the transform, the product and the inverse in turn
};
