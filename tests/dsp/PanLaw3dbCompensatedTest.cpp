#include "dsp/PanLaw3dbCompensated.h"

#include <gtest/gtest.h>

#include <cmath>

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
