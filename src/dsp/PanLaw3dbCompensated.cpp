#include "dsp/PanLaw3dbCompensated.h"

#include <cmath>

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
    // Also catches NaN: a share that is not positive gives silence on this side.
    if (!(x > 0.0f))
        return 0.0f;
    return fastSqrt (x) * compensation;
}
