#pragma once

#include "geometry/Vector3d.h"

/** A position in stage metres: x across the stage (0 at its centre, negative on the left as seen from
    the microphones), y into the stage (0 at the front line), z above the stage floor. */
struct Point3d
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vector3d operator- (const Point3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Point3d operator+ (const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    bool operator== (const Point3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!= (const Point3d& o) const { return !(*this == o); }

    Vector3d toVector() const { return {x, y, z}; }
};
