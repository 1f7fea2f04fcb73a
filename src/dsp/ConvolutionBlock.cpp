#include "dsp/ConvolutionBlock.h"

void ConvolutionBlock::prepare (int newFftSize, int newHostBlockSize)
{
    hostBlockSize = newHostBlockSize;
    fftSize = newFftSize;
    fft.init (fftSize);
    for (auto* b : {&inputBlock, &work, &overlapOut})
        b->setSize (fftSize);
    reset();
}

void ConvolutionBlock::reset() noexcept
{
    if (fftSize == 0)
        return;

    inputBlock.clear();
    const int half = fftSize / 2;
    position = 0;
    if (hostBlockSize > 0 && hostBlockSize < half)
    {
        juce::Random random; // freshly and randomly seeded
        position = hostBlockSize * random.nextInt (half / hostBlockSize);
    }
    outputHalf = 0;
    work.clear();
    overlapOut.clear();
}

void ConvolutionBlock::transformBlock (const float* spectrum) noexcept
{
    const int half = fftSize / 2;

    // One buffer serves all three steps: the product is taken pair by pair in place, and the inverse
    // reads the whole spectrum before it writes.
    float* const buffer = work.getData();
    fft.forward (inputBlock.getData(), buffer);
    ZolFFT::multiplyPacked (buffer, spectrum, buffer, fft.getTransformSize());
    fft.inverse (buffer, buffer);

    float* const next = overlapOut.getData() + outputHalf * half;
    float* const other = overlapOut.getData() + (1 - outputHalf) * half;
    juce::FloatVectorOperations::add (next, buffer, half);
    juce::FloatVectorOperations::copy (other, buffer + half, half);
}
