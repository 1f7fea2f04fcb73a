#pragma once

#include "dsp/FloatBuffer.h"

#include <complex>

/** A real FFT of a power-of-two size with the inverse scaled by 1/N.

    Spectra are N floats in a packed layout: the real parts of bins 0 and N/2 first, then the real and
    imaginary parts of bins 1 to N/2 − 1. A size that is not a power of two is served by the largest
    power-of-two transform not above it, on buffers of the full size.

    init() plans the transform and must run off the audio thread; forward, inverse and multiply are
    real-time safe and may run on any thread. */
class ZolFFT
{
public:
    ZolFFT() = default;
    ~ZolFFT() = default;

    /** Not on the audio thread. Does nothing when n equals the current size. */
    void init (int n);

    int getSize() const noexcept { return size; }
    int getTransformSize() const noexcept { return transformSize; }

    /** Transforms the first getTransformSize() samples of in into a packed spectrum. */
    void forward (const float* in, float* spectrum) noexcept;

    /** Inverse transform of a packed spectrum, scaled by 1/N, into the first getTransformSize() samples
        of out. */
    void inverse (const float* spectrum, float* out) noexcept;

    /** One block of fast convolution: transforms the first getTransformSize() samples of in, multiplies
        by the packed spectrum and transforms back into the first getTransformSize() samples of out, not
        yet scaled by 1/N: the caller folds getInverseScale() into its next pass over out. The same
        arithmetic as forward, multiplyPacked and inverse in turn, without their copies and the scaling
        pass. in and out may be the same array. */
    void convolveUnscaled (const float* in, const float* spectrum, float* out) noexcept;

    /** 1/N, a power of two, so that scaling is exact wherever it is applied. */
    float getInverseScale() const noexcept { return transformSize > 0 ? 1.0f / (float) transformSize : 0.0f; }

    /** Element-wise complex product of two packed spectra of n floats (n = the transform size; any
        floats beyond it are multiplied as plain pairs and carry no transform data). */
    static void multiplyPacked (const float* a, const float* b, float* product, int n) noexcept;

    /** The plans FFTW measured (its wisdom), read from or written to a file; false when that failed.
        Not on the audio thread. The library's own FFTW is reached by nothing else: the test builds'
        seams call these for the benchmark, whose instruction counts compare only with the same plans.
        The plug-in itself never does. */
    static bool importWisdom (const char* file);
    static bool exportWisdom (const char* file);

    struct Plans; // shared by every ZolFFT of the same transform size

private:
    // The packed spectrum in bins (the complex scratch), and back from it, which it overwrites.
    void forwardInto (const float* in, float* bins) noexcept;
    void inverseFrom (float* bins, float* out) noexcept;

    int size = 0;
    int transformSize = 0;
    const Plans* plans = nullptr;
    FloatBuffer realScratch;
    std::unique_ptr<std::complex<float>[], void (*) (std::complex<float>*)> complexScratch
    { nullptr, nullptr };

    JUCE_DECLARE_NON_COPYABLE (ZolFFT)
};
