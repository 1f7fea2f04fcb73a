#include "dsp/PanLaw3dbCompensated.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

TEST (PanLaw3dbCompensated, RaisedSquareRoot)
{
    const PanLaw3dbCompensated law;
    const double raise = std::pow (10.0, 3.0 / 20.0);
    for (float x : {1.0e-6f, 0.01f, 0.25f, 0.5f, 0.75f, 1.0f})
        EXPECT_NEAR (law.calculateValue (x), std::sqrt ((double) x) * raise, 1.0e-5 * std::sqrt (x)) << x;

    EXPECT_EQ (law.calculateValue (0.0f), 0.0f);
    EXPECT_EQ (law.calculateValue (-0.5f), 0.0f);
    EXPECT_EQ (law.calculateValue (std::nanf ("")), 0.0f);
}

TEST (PanLaw3dbCompensated, EveryShareGivesAFiniteGain)
{
    const PanLaw3dbCompensated law;
    const auto fromBits = [] (std::uint32_t bits)
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    };

    // Denormal shares: the reciprocal square root estimate of a denormal is infinite (and a thread that
    // flushes denormals reads one as zero), so they give silence, as zero does.
    for (std::uint32_t bits : {0x00000001u, 0x00000123u, 0x007fffffu, 0x80000123u})
        EXPECT_EQ (law.calculateValue (fromBits (bits)), 0.0f) << std::hex << bits;

    // The smallest normal share still has its square root.
    const float smallest = std::numeric_limits<float>::min();
    EXPECT_NEAR (law.calculateValue (smallest),
                 std::sqrt ((double) smallest) * PanLaw3dbCompensated::compensation,
                 1.0e-5 * std::sqrt ((double) smallest));

    // Beyond the whole side: the whole side.
    for (float x : {1.5f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
        EXPECT_EQ (law.calculateValue (x), law.calculateValue (1.0f)) << x;
    EXPECT_EQ (law.calculateValue (-std::numeric_limits<float>::infinity()), 0.0f);
}
