#include "dsp/ZolFFT.h"

#include "dsp/WideRegisters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <fftw3.h>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

struct ZolFFT::Plans
{
    // A real transform of n runs as a complex one of n/2 on the even and odd samples as real and
    // imaginary parts, then splits the two halves apart with one twiddle per bin: FFTW's complex
    // transforms have vector code that its real ones lack, which made them the larger part of a
    // convolution block's cost.
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    std::vector<float> twiddleReal, twiddleImaginary; // e^(-2 pi i k / n), k = 0 .. n/4
};

namespace
{
// FFTW's planner keeps wisdom and twiddle tables with no lock of its own: two threads planning or
// destroying plans at once corrupt the heap. The library links its own copy of FFTW, its symbols local
// (CMakeLists.txt), so nobody else in the process plans with it: this one lock around every planning
// and every wisdom call is all it needs, and the host's FFTW, its hooks and its wisdom are left alone.
// One plan per size for the library, made under it; executing a plan on new arrays needs no lock. The
// plans live until the library's statics go.
std::mutex plannerLock;

void freeComplex (std::complex<float>* p)
{
    fftwf_free (p);
}

bool isAligned (const void* p) noexcept
{
    return fftwf_alignment_of (reinterpret_cast<float*> (const_cast<void*> (p))) == 0;
}

fftwf_complex* asComplex (const float* p) noexcept
{
    return reinterpret_cast<fftwf_complex*> (const_cast<float*> (p));
}

const ZolFFT::Plans* getPlans (int n)
{
    // The plans go with the library: a host that unloads the plug-in and loads it again must not keep
    // the old ones, and nothing renders once the library's statics are being destroyed.
    struct Cache : std::map<int, ZolFFT::Plans>
    {
        ~Cache()
        {
            for (auto& entry : *this)
            {
                fftwf_destroy_plan (entry.second.forward);
                fftwf_destroy_plan (entry.second.inverse);
            }
        }
    };
    static Cache cache;

    const std::lock_guard<std::mutex> lock (plannerLock);
    auto found = cache.find (n);
    if (found != cache.end())
        return &found->second;

    const int half = n / 2;
    auto* samples = fftwf_alloc_complex ((size_t) half);
    auto* bins = fftwf_alloc_complex ((size_t) half);
    ZolFFT::Plans plans;
    plans.forward = fftwf_plan_dft_1d (half, samples, bins, FFTW_FORWARD, FFTW_MEASURE);
    plans.inverse = fftwf_plan_dft_1d (half, bins, samples, FFTW_BACKWARD, FFTW_MEASURE);
    fftwf_free (samples);
    fftwf_free (bins);

    for (int k = 0; k <= half / 2; ++k)
    {
        const double angle = -2.0 * juce::MathConstants<double>::pi * (double) k / (double) n;
        plans.twiddleReal.push_back ((float) std::cos (angle));
        plans.twiddleImaginary.push_back ((float) std::sin (angle));
    }
    return &cache.emplace (n, std::move (plans)).first->second;
}

#if defined(__GNUC__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define LUMARIS_PACKED_LANES 1
#endif
#endif

/*  Bin k and its mirror m - k of the half-size transform Z (m = n/2) give bins k and m - k of the real
    transform X, and back:
        E = (Z[k] + conj Z[m-k]) / 2,  T = w^k (Z[k] - conj Z[m-k]) / 2,  X[k] = E - iT,
        X[m-k] = conj E - i conj T;
        E' = X[k] + conj X[m-k],  F = conj(w^k) (X[k] - conj X[m-k]),  Z[k] = E' + iF,
        Z[m-k] = conj E' + i conj F  (the inverse then comes out n times the signal, as FFTW's does).
    Both run in place on n floats; the packed layout keeps bin 0 and bin m together in the first pair.
    Each pass is one function for every caller, so that the one-pass convolution and the transforms in
    turn give the same floats. */
LUMARIS_WIDE_REGISTER_CLONES
void splitHalves (float* data, const float* twr, const float* twi, int m) noexcept
{
    const float z0r = data[0], z0i = data[1];
    data[0] = z0r + z0i;
    data[1] = z0r - z0i;

    int k = 1;
#if LUMARIS_PACKED_LANES
    // Eight bins and their eight mirrors at a time, as separate real and imaginary lanes.
    using Lanes = float __attribute__ ((vector_size (32)));
    for (; 2 * k + 14 < m; k += 8)
    {
        Lanes a0, a1, b0, b1, wr, wi;
        __builtin_memcpy (&a0, data + 2 * k, sizeof (a0));
        __builtin_memcpy (&a1, data + 2 * k + 8, sizeof (a1));
        __builtin_memcpy (&b0, data + 2 * (m - k - 7), sizeof (b0));
        __builtin_memcpy (&b1, data + 2 * (m - k - 7) + 8, sizeof (b1));
        __builtin_memcpy (&wr, twr + k, sizeof (wr));
        __builtin_memcpy (&wi, twi + k, sizeof (wi));
        const Lanes ar = __builtin_shufflevector (a0, a1, 0, 2, 4, 6, 8, 10, 12, 14);
        const Lanes ai = __builtin_shufflevector (a0, a1, 1, 3, 5, 7, 9, 11, 13, 15);
        const Lanes br = __builtin_shufflevector (b0, b1, 14, 12, 10, 8, 6, 4, 2, 0);
        const Lanes bi = __builtin_shufflevector (b0, b1, 15, 13, 11, 9, 7, 5, 3, 1);
        const Lanes er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const Lanes dr = 0.5f * (ar - br), di = 0.5f * (ai + bi);
        const Lanes tr = wr * dr - wi * di, ti = wr * di + wi * dr;
        const Lanes kr = er + ti, ki = ei - tr, jr = er - ti, ji = -ei - tr;
        const Lanes k0 = __builtin_shufflevector (kr, ki, 0, 8, 1, 9, 2, 10, 3, 11);
        const Lanes k1 = __builtin_shufflevector (kr, ki, 4, 12, 5, 13, 6, 14, 7, 15);
        const Lanes j0 = __builtin_shufflevector (jr, ji, 7, 15, 6, 14, 5, 13, 4, 12);
        const Lanes j1 = __builtin_shufflevector (jr, ji, 3, 11, 2, 10, 1, 9, 0, 8);
        __builtin_memcpy (data + 2 * k, &k0, sizeof (k0));
        __builtin_memcpy (data + 2 * k + 8, &k1, sizeof (k1));
        __builtin_memcpy (data + 2 * (m - k - 7), &j0, sizeof (j0));
        __builtin_memcpy (data + 2 * (m - k - 7) + 8, &j1, sizeof (j1));
    }
#endif

    for (; 2 * k <= m; ++k)
    {
        const int j = m - k;
        const float ar = data[2 * k], ai = data[2 * k + 1], br = data[2 * j], bi = data[2 * j + 1];
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float dr = 0.5f * (ar - br), di = 0.5f * (ai + bi);
        const float tr = twr[k] * dr - twi[k] * di, ti = twr[k] * di + twi[k] * dr;
        data[2 * k] = er + ti;
        data[2 * k + 1] = ei - tr;
        data[2 * j] = er - ti;
        data[2 * j + 1] = -ei - tr;
    }
}

LUMARIS_WIDE_REGISTER_CLONES
void joinHalves (float* data, const float* twr, const float* twi, int m) noexcept
{
    const float x0 = data[0], xm = data[1];
    data[0] = x0 + xm;
    data[1] = x0 - xm;

    int k = 1;
#if LUMARIS_PACKED_LANES
    using Lanes = float __attribute__ ((vector_size (32)));
    for (; 2 * k + 14 < m; k += 8)
    {
        Lanes a0, a1, b0, b1, wr, wi;
        __builtin_memcpy (&a0, data + 2 * k, sizeof (a0));
        __builtin_memcpy (&a1, data + 2 * k + 8, sizeof (a1));
        __builtin_memcpy (&b0, data + 2 * (m - k - 7), sizeof (b0));
        __builtin_memcpy (&b1, data + 2 * (m - k - 7) + 8, sizeof (b1));
        __builtin_memcpy (&wr, twr + k, sizeof (wr));
        __builtin_memcpy (&wi, twi + k, sizeof (wi));
        const Lanes ar = __builtin_shufflevector (a0, a1, 0, 2, 4, 6, 8, 10, 12, 14);
        const Lanes ai = __builtin_shufflevector (a0, a1, 1, 3, 5, 7, 9, 11, 13, 15);
        const Lanes br = __builtin_shufflevector (b0, b1, 14, 12, 10, 8, 6, 4, 2, 0);
        const Lanes bi = __builtin_shufflevector (b0, b1, 15, 13, 11, 9, 7, 5, 3, 1);
        const Lanes er = ar + br, ei = ai - bi;
        const Lanes dr = ar - br, di = ai + bi;
        const Lanes fr = wr * dr + wi * di, fi = wr * di - wi * dr;
        const Lanes kr = er - fi, ki = ei + fr, jr = er + fi, ji = fr - ei;
        const Lanes k0 = __builtin_shufflevector (kr, ki, 0, 8, 1, 9, 2, 10, 3, 11);
        const Lanes k1 = __builtin_shufflevector (kr, ki, 4, 12, 5, 13, 6, 14, 7, 15);
        const Lanes j0 = __builtin_shufflevector (jr, ji, 7, 15, 6, 14, 5, 13, 4, 12);
        const Lanes j1 = __builtin_shufflevector (jr, ji, 3, 11, 2, 10, 1, 9, 0, 8);
        __builtin_memcpy (data + 2 * k, &k0, sizeof (k0));
        __builtin_memcpy (data + 2 * k + 8, &k1, sizeof (k1));
        __builtin_memcpy (data + 2 * (m - k - 7), &j0, sizeof (j0));
        __builtin_memcpy (data + 2 * (m - k - 7) + 8, &j1, sizeof (j1));
    }
#endif

    for (; 2 * k <= m; ++k)
    {
        const int j = m - k;
        const float ar = data[2 * k], ai = data[2 * k + 1], br = data[2 * j], bi = data[2 * j + 1];
        const float er = ar + br, ei = ai - bi;
        const float dr = ar - br, di = ai + bi;
        const float fr = twr[k] * dr + twi[k] * di, fi = twr[k] * di - twi[k] * dr;
        data[2 * k] = er - fi;
        data[2 * k + 1] = ei + fr;
        data[2 * j] = er + fi;
        data[2 * j + 1] = fr - ei;
    }
}
} // namespace

void ZolFFT::init (int n)
{
    if (n == size)
        return;

    size = n;
    transformSize = 0;
    plans = nullptr;
    complexScratch.reset();
    realScratch.setSize (0);

    if (n < 2)
        return;

    // The largest power of two not above n, taken exactly on the integer.
    int order = 0;
    while ((2 << order) <= n)
        ++order;
    transformSize = 1 << order;

    plans = getPlans (transformSize);
    realScratch.setSize (transformSize);
    complexScratch = {
        reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex ((size_t) (transformSize / 2))),
        freeComplex};
    if (complexScratch == nullptr)
        throw std::bad_alloc();
}

bool ZolFFT::importWisdom (const char* file)
{
    const std::lock_guard<std::mutex> lock (plannerLock);
    return fftwf_import_wisdom_from_filename (file) != 0;
}

bool ZolFFT::exportWisdom (const char* file)
{
    const std::lock_guard<std::mutex> lock (plannerLock);
    return fftwf_export_wisdom_to_filename (file) != 0;
}

void ZolFFT::forwardInto (const float* in, float* bins) noexcept
{
    const int n = transformSize;
    // Plans were made for aligned arrays; an unaligned input goes through the scratch.
    if (!isAligned (in))
    {
        juce::FloatVectorOperations::copy (realScratch.getData(), in, n);
        in = realScratch.getData();
    }
    fftwf_execute_dft (plans->forward, asComplex (in), asComplex (bins));
    splitHalves (bins, plans->twiddleReal.data(), plans->twiddleImaginary.data(), n / 2);
}

void ZolFFT::inverseFrom (float* bins, float* out) noexcept
{
    joinHalves (bins, plans->twiddleReal.data(), plans->twiddleImaginary.data(), transformSize / 2);
    float* target = isAligned (out) ? out : realScratch.getData();
    fftwf_execute_dft (plans->inverse, asComplex (bins), asComplex (target));
    if (target != out)
        juce::FloatVectorOperations::copy (out, target, transformSize);
}

void ZolFFT::forward (const float* in, float* spectrum) noexcept
{
    if (plans == nullptr)
        return;

    float* const bins = reinterpret_cast<float*> (complexScratch.get());
    forwardInto (in, bins);
    juce::FloatVectorOperations::copy (spectrum, bins, transformSize);
}

void ZolFFT::inverse (const float* spectrum, float* out) noexcept
{
    if (plans == nullptr)
        return;

    float* const bins = reinterpret_cast<float*> (complexScratch.get());
    juce::FloatVectorOperations::copy (bins, spectrum, transformSize);
    inverseFrom (bins, out);
    juce::FloatVectorOperations::multiply (out, getInverseScale(), transformSize);
}

void ZolFFT::convolveUnscaled (const float* in, const float* spectrum, float* out) noexcept
{
    if (plans == nullptr)
        return;

    float* const bins = reinterpret_cast<float*> (complexScratch.get());
    forwardInto (in, bins);
    multiplyPacked (bins, spectrum, bins, transformSize);
    inverseFrom (bins, out);
}

namespace
{
LUMARIS_WIDE_REGISTER_CLONES
void multiplyPackedPairs (const float* a, const float* b, float* product, int n) noexcept
{
    if (n < 2)
        return;

    product[0] = a[0] * b[0];
    product[1] = a[1] * b[1];
    int i = 2;

#if LUMARIS_PACKED_LANES
    // Four complex pairs at a time: (ar br - ai bi, ai br + ar bi) is a * (br, br) + (ai, ar) * (-bi, bi).
    using Lanes = float __attribute__ ((vector_size (32)));
    const Lanes sign{-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f};
    for (; i + 8 <= n; i += 8)
    {
        Lanes x, y;
        __builtin_memcpy (&x, a + i, sizeof (x));
        __builtin_memcpy (&y, b + i, sizeof (y));
        const Lanes real = __builtin_shufflevector (y, y, 0, 0, 2, 2, 4, 4, 6, 6);
        const Lanes imag = __builtin_shufflevector (y, y, 1, 1, 3, 3, 5, 5, 7, 7);
        const Lanes swapped = __builtin_shufflevector (x, x, 1, 0, 3, 2, 5, 4, 7, 6);
        const Lanes result = x * real + swapped * imag * sign;
        __builtin_memcpy (product + i, &result, sizeof (result));
    }
#endif

    for (; i + 1 < n; i += 2)
    {
        const float re = a[i] * b[i] - a[i + 1] * b[i + 1];
        const float im = a[i] * b[i + 1] + a[i + 1] * b[i];
        product[i] = re;
        product[i + 1] = im;
    }
}
} // namespace

void ZolFFT::multiplyPacked (const float* a, const float* b, float* product, int n) noexcept
{
    multiplyPackedPairs (a, b, product, n);
}
