#pragma once

#include "dsp/ConvolutionBlock.h"
#include "dsp/ImpulseResponseMorpher.h"

/** A single-partition overlap-add convolver (FFT size N, block N/2, latency N/2) whose impulse response
    can be replaced while it runs; the new response is morphed in over a number of transform blocks. */
class FFTConvolver
{
public:
    /** Not on the audio thread, processing suspended. Outputs silence until the first response is
        handed over. */
    void prepare (int fftSize, int numMorphSteps, int hostBlockSize);

    ImpulseResponseMorpher& getMorpher() noexcept { return morpher; }

    /** Audio thread; in and out may be the same array. Must not be called before prepare(). */
    void process (const float* in, float* out, int numSamples) noexcept;

    /** Silence, a new random start, and any waiting response installed at once. Real-time safe. */
    void releaseResources() noexcept;

    int getFFTSize() const noexcept { return block.getFFTSize(); }
    int getPosition() const noexcept { return block.getPosition(); }

private:
    ConvolutionBlock block;
    ImpulseResponseMorpher morpher;
};
