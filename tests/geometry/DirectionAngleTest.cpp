#include "geometry/DirectionAngle.h"

#include <gtest/gtest.h>

TEST (DirectionAngle, TurnsFromIntoTheStageTowardsTheRightAndFromTheFront)
{
    // Expected values from the compass, not from atan2: +y is into the stage, +x the right, -y the front.
    const struct
    {
        Vector3d direction;
        double turns, fromFront;
    } cases[] = {
        {{0.0f, 1.0f, 0.0f}, 0.0, 0.5},                           // into the stage
        {{1.0f, 0.0f, 0.0f}, 0.25, -0.25},                        // right
        {{-1.0f, 0.0f, 0.0f}, -0.25, 0.25},                       // left
        {{0.0f, -1.0f, 0.0f}, 0.5, 0.0},                          // the front, from the right
        {{-0.0f, -1.0f, 0.0f}, -0.5, 0.0},                        // the front, from the left
        {{1.0f, 1.0f, 0.0f}, 0.125, -0.375},                      // half right, into the stage
        {{1.0f, -1.0f, 0.0f}, 0.375, -0.125},                     // half right, to the front
        {{-1.0f, -1.0f, 0.0f}, -0.375, 0.125},                    // half left, to the front
        {{-1.0f, 1.0f, 0.0f}, -0.125, 0.375},                     // half left, into the stage
        {{0.5f, 0.8660254f, 0.0f}, 1.0 / 12.0, 1.0 / 12.0 - 0.5}, // 30 degrees right
        {{3.0f, 3.0f, 0.0f}, 0.125, -0.375},                      // the length does not count
        {{0.0f, 2.0f, -7.0f}, 0.0, 0.5},                          // nor the height
        {{0.0f, 0.0f, 1.0f}, 0.0, 0.5},                           // nothing across the floor
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.direction.x << ", " << c.direction.y << ", " << c.direction.z);
        EXPECT_NEAR (DirectionAngle::turnsOf (c.direction), c.turns, 1.0e-7);
        EXPECT_NEAR (DirectionAngle::turnsFromFrontOf (c.direction), c.fromFront, 1.0e-7);
        EXPECT_GE (DirectionAngle::turnsOf (c.direction), -0.5);
        EXPECT_LE (DirectionAngle::turnsOf (c.direction), 0.5);
        EXPECT_GT (DirectionAngle::turnsFromFrontOf (c.direction), -0.5);
        EXPECT_LE (DirectionAngle::turnsFromFrontOf (c.direction), 0.5);
    }
}
