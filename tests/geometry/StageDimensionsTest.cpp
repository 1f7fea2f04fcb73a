/*
 * Checks that StageDimensions::clamp pulls each coordinate into the stage box on its own axis.
 */
#include "geometry/StageDimensions.h"

#include <gtest/gtest.h>

#include <limits>

TEST (StageDimensions, ClampsEachAxisToTheStage)
{
    const StageDimensions stage{20.0, 23.0, 10.0, 8.5}; // x -10..10, y -8.5..14.5, z 0..10
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        Point3d in, out;
    };
    // Bounds are inclusive, and a NaN coordinate lands on its axis's upper bound.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 14.5f, 10}, {10, 14.5f, 10}},
        {{-10, -8.5f, 0}, {-10, -8.5f, 0}},
        {{10.5f, 3, 1.5f}, {10, 3, 1.5f}},
        {{-12, -9, -1}, {-10, -8.5f, 0}},
        {{3, 20, 12}, {3, 14.5f, 10}},
        {{nan, nan, nan}, {10, 14.5f, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ (stage.clamp (c.in), c.out) << c.in.x << ", " << c.in.y << ", " << c.in.z;

    // The clamp itself is in double: a half-metre offset survives.
    const StageDimensions odd{7.0, 4.0, 2.0, 0.75};
    // Here x spans ±3.5 and y starts at -0.75, so (5, -1, 3) clamps to (3.5, -0.75, 2).
    EXPECT_EQ (odd.clamp ({5, -1, 3}), (Point3d{3.5f, -0.75f, 2}));
}
