#include "dsp/ZolFFT.h"

#include "dsp/WideRegisters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <fftw3.h>
#include <map>
#include <mutex>

struct ZolFFT::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

namespace
{
// FFTW's planner is not thread-safe, so plans are made once per size for the whole process, under one
// lock; executing a plan on new arrays is thread-safe. The plans live until the process ends.
std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

void freeComplex (std::complex<float>* p)
{
    fftwf_free (p);
}

bool isAligned (const void* p) noexcept
{
    return fftwf_alignment_of (reinterpret_cast<float*> (const_cast<void*> (p))) == 0;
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

    const std::lock_guard<std::mutex> lock (plannerLock());
    auto found = cache.find (n);
    if (found != cache.end())
        return &found->second;

    auto* real = fftwf_alloc_real ((size_t) n);
    auto* complex = fftwf_alloc_complex ((size_t) (n / 2 + 1));
    ZolFFT::Plans plans;
    plans.forward = fftwf_plan_dft_r2c_1d (n, real, complex, FFTW_MEASURE);
    plans.inverse = fftwf_plan_dft_c2r_1d (n, complex, real, FFTW_MEASURE);
    fftwf_free (real);
    fftwf_free (complex);
    return &cache.emplace (n, plans).first->second;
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
        reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex ((size_t) (transformSize / 2 + 1))),
        freeComplex};
    if (complexScratch == nullptr)
        throw std::bad_alloc();
}

void ZolFFT::forward (const float* in, float* spectrum) noexcept
{
    if (plans == nullptr)
        return;

    const int n = transformSize;
    auto* bins = reinterpret_cast<fftwf_complex*> (complexScratch.get());

    // Plans were made for aligned arrays; an unaligned input goes through the scratch.
    if (!isAligned (in))
    {
        juce::FloatVectorOperations::copy (realScratch.getData(), in, n);
        in = realScratch.getData();
    }
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (in), bins);

    // Bins 1 .. n/2 - 1 are already (re, im) pairs in place; only DC and Nyquist are packed together.
    const auto* c = complexScratch.get();
    const float* const pairs = reinterpret_cast<const float*> (c);
    spectrum[0] = c[0].real();
    spectrum[1] = c[n / 2].real();
    juce::FloatVectorOperations::copy (spectrum + 2, pairs + 2, n - 2);
}

void ZolFFT::inverse (const float* spectrum, float* out) noexcept
{
    if (plans == nullptr)
        return;

    const int n = transformSize;
    auto* c = complexScratch.get();
    juce::FloatVectorOperations::copy (reinterpret_cast<float*> (c) + 2, spectrum + 2, n - 2);
    c[0] = {spectrum[0], 0.0f};
    c[n / 2] = {spectrum[1], 0.0f};

    float* target = isAligned (out) ? out : realScratch.getData();
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (c), target);

    const float scale = 1.0f / (float) n;
    if (target != out)
        juce::FloatVectorOperations::multiply (out, target, scale, n);
    else
        juce::FloatVectorOperations::multiply (out, scale, n);
}

void ZolFFT::convolveUnscaled (const float* in, const float* spectrum, float* out) noexcept
{
    if (plans == nullptr)
        return;

    const int n = transformSize;
    auto* c = complexScratch.get();
    if (!isAligned (in))
    {
        juce::FloatVectorOperations::copy (realScratch.getData(), in, n);
        in = realScratch.getData();
    }
    fftwf_execute_dft_r2c (plans->forward, const_cast<float*> (in), reinterpret_cast<fftwf_complex*> (c));

    // Packed in place: Nyquist's real part moves into DC's imaginary slot, so that the first n floats
    // are the packed spectrum, and back again after the product.
    float* const packed = reinterpret_cast<float*> (c);
    packed[1] = c[n / 2].real();
    multiplyPacked (packed, spectrum, packed, n);
    c[n / 2] = {packed[1], 0.0f};
    packed[1] = 0.0f;

    float* target = isAligned (out) ? out : realScratch.getData();
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (c), target);
    if (target != out)
        juce::FloatVectorOperations::copy (out, target, n);
}

#if defined(__GNUC__) && defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define LUMARIS_PACKED_LANES 1
#endif
#endif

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
