#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace testhost
{
/** How far a stereo render is from its reference: the largest difference of a sample and where it is,
    the reference's peak, and whether every sample of both is finite. */
struct RenderDifference
{
    float largest = 0.0f, peak = 0.0f;
    std::size_t at = 0;
    bool finite = true;
};

/** Channels: anything that holds two channels of floats, each indexed by sample. */
template <typename Channels>
RenderDifference differenceOf (const Channels& render, const Channels& reference)
{
    RenderDifference d;
    for (int ch = 0; ch < 2; ++ch)
        for (std::size_t i = 0; i < reference[ch].size(); ++i)
        {
            const float a = render[ch][i], b = reference[ch][i];
            d.finite = d.finite && std::isfinite (a) && std::isfinite (b);
            d.peak = std::max (d.peak, std::abs (b));
            if (std::abs (a - b) > d.largest)
            {
                d.largest = std::abs (a - b);
                d.at = i;
            }
        }
    return d;
}
} // namespace testhost
