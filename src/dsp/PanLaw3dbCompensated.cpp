#include "dsp/PanLaw3dbCompensated.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define LUMARIS_HAS_RSQRT 1
#endif

namespace
{
// The reciprocal-square-root estimate refined by one Newton step, times x: cheaper than sqrt on the
// per-channel gain path and within a few ulps of it.
float fastSqrt (float x)
{
#if LUMARIS_HAS_RSQRT
    const float estimate = _mm_cvtss_f32 (_mm_rsqrt_ss (_mm_set_ss (x)));
    const float refined = estimate * (1.5f - 0.5f * x * estimate * estimate);
    return refined * x;
#else
    return std::sqrt (x);
#endif
}
} // namespace

float PanLaw3dbCompensated::calculateValue (float x) const
{
    // A share below the smallest normal float gives silence on this side: zero, negative, NaN, and a
    // denormal, whose reciprocal square root estimate is infinite (the instruction reads a denormal as
    // zero, as does every comparison on a thread that flushes denormals). Its square root would be
    // below -380 dB anyway.
    if (!(x >= std::numeric_limits<float>::min()))
        return 0.0f;
    // A share above the whole side counts as the whole side; infinity would give 0 x infinity.
    return fastSqrt (std::min (x, 1.0f)) * compensation;
}
