#pragma once

#include "geometry/Vector3d.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** The angle of a direction across the floor (its x and y; the height is left out), in turns from +y,
    into the stage, towards +x, the right: 0.25 faces right, -0.25 left, -0.5 or 0.5 the front of the
    stage. The editor's views show it each in their own range; a direction with no part across the floor
    is 0. */
struct DirectionAngle
{
    /** In [-0.5, 0.5]. */
    static double turnsOf (const Vector3d& direction)
    {
        return std::atan2 ((double) direction.x, (double) direction.y) / juce::MathConstants<double>::twoPi;
    }

    /** The same angle from -y, the front of the stage, instead: in (-0.5, 0.5], 0.5 facing into the
        stage. */
    static double turnsFromFrontOf (const Vector3d& direction)
    {
        const double turns = turnsOf (direction) + 0.5;
        return turns > 0.5 ? turns - 1.0 : turns;
    }
};
