/*
 * Couples the overlap-add engine with the morpher: each transform block advances the morph one
 * step and multiplies by the resulting spectrum.
 */
#include "dsp/FFTConvolver.h"

void FFTConvolver::prepare (int fftSize, int numMorphSteps, int hostBlockSize)
{
    morpher.prepare (fftSize, numMorphSteps);
    block.prepare (fftSize, hostBlockSize);
    releaseResources();
}

void FFTConvolver::process (const float* in, float* out, int numSamples) noexcept
{
    if (numSamples < 1 || block.getFFTSize() == 0)
        return;

    block.run<false> (in, out, numSamples,
                      [this]
                      {
                          morpher.step();
                          return morpher.getCurrentSpectrum();
                      });
}

void FFTConvolver::releaseResources() noexcept
{
    if (block.getFFTSize() == 0)
        return;

    // Any waiting response replaces the current one outright, with no morph.
    morpher.jumpToPending();
    block.reset();
}
