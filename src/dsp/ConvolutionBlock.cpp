#include "dsp/ConvolutionBlock.h"

void ConvolutionBlock::prepare (int newFftSize, int newHostBlockSize)
{
    hostBlockSize = newHostBlockSize;
    fftSize = newFftSize;
    fft.init (fftSize);
    for (auto* b : {&inputBlock, &forwardOut, &product, &inverseOut, &overlapOut})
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
    forwardOut.clear();
    inverseOut.clear();
    overlapOut.clear();
}

void ConvolutionBlock::transformBlock (const float* spectrum) noexcept
{
    const int half = fftSize / 2;

    fft.forward (inputBlock.getData(), forwardOut.getData());
    ZolFFT::multiplyPacked (forwardOut.getData(), spectrum, product.getData(), fftSize);
    fft.inverse (product.getData(), inverseOut.getData());

    float* const next = overlapOut.getData() + outputHalf * half;
    float* const other = overlapOut.getData() + (1 - outputHalf) * half;
    juce::FloatVectorOperations::add (next, inverseOut.getData(), half);
    juce::FloatVectorOperations::copy (other, inverseOut.getData() + half, half);
}
