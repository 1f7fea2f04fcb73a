#pragma once

#include "geometry/Point3d.h"

/** The points origin + t * direction for t > 0; t counts in multiples of the (unnormalised) direction. */
struct Ray
{
    Point3d origin;
    Vector3d direction;

    Point3d at (float t) const { return origin + direction * t; }
};
