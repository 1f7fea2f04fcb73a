#pragma once

#include "geometry/Point3d.h"

/** Limits of positions on a stage, or the area a room picture covers, in metres.
    Inside means x in [-width/2, width/2], y in [-depthOffset, depth - depthOffset], z in [0, height]. */
struct StageDimensions
{
    double width = 0.0, depth = 0.0, height = 0.0, depthOffset = 0.0;

    double getMinX() const { return -width / 2.0; }
    double getMaxX() const { return width / 2.0; }
    double getMinY() const { return -depthOffset; }
    double getMaxY() const { return depth - depthOffset; }

    /** Clamps per axis in double precision. A NaN coordinate ends up at the axis's upper limit. */
    Point3d clamp (const Point3d& p) const
    {
        return {(float) clampAxis (0, p.x), (float) clampAxis (1, p.y), (float) clampAxis (2, p.z)};
    }

    /** Clamps one x, y or z value (axis 0, 1 or 2). */
    double clampAxis (int axis, double v) const
    {
        if (axis == 0)
            return clampValue (v, getMinX(), getMaxX());
        if (axis == 1)
            return clampValue (v, getMinY(), getMaxY());
        return clampValue (v, 0.0, height);
    }

    bool operator== (const StageDimensions& o) const
    {
        return width == o.width && depth == o.depth && height == o.height && depthOffset == o.depthOffset;
    }

private:
    static double clampValue (double v, double lo, double hi)
    {
        if (v < lo)
            return lo;
        return v < hi ? v : hi;
    }
};

/** What the editor's stage and panels assume until they have read their group's room: larger than the
    stage of any room. */
inline constexpr StageDimensions placeholderStage{50.0, 50.0, 20.0, 25.0};
