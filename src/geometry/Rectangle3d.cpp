/*
 * Surface operations for a rectangle stored as a corner, two edge vectors, a unit normal and the
 * edges' squared lengths, which the hit test and transform keep in step.
 */
#include "geometry/Rectangle3d.h"

#include <cmath>

Rectangle3d::Rectangle3d (const Point3d& p0, const Point3d& p1, const Point3d& p2)
    : origin (p0), a (p1 - p0), b (p2 - p0)
{
    const Vector3d n = a.cross (b);
    const float length = std::sqrt (n.dot (n));
    normal = length > 0.0f ? n * (1.0f / length) : Vector3d{};
    aa = a.dot (a);
    bb = b.dot (b);
}

Point3d Rectangle3d::operator[] (int i) const
{
    // Listed as b-corner, origin, a-corner, far corner, so (V2 - V1) x (V0 - V1) is a x b, the
    // same facing a Polygon takes from this order.
    switch (i)
    {
    case 0:
        return origin + b;
    case 1:
        return origin;
    case 2:
        return origin + a;
    case 3:
        return origin + a + b;
    default:
        return {};
    }
}

bool Rectangle3d::hit (const Ray& ray, float& t)
{
    const float candidate = (origin - ray.origin).dot (normal) / ray.direction.dot (normal);
    if (!isAcceptedHitParameter (candidate))
        return false;

    const Vector3d fromOrigin = ray.at (candidate) - origin;
    // u is |a| squared times the fraction along a, so [0, aa] spans the edge: with a = (2, 0, 0),
    // aa = 4, and a point 1 m along gives u = 2.
    const float u = fromOrigin.dot (a);
    if (u < 0.0f || u > aa)
        return false;
    const float w = fromOrigin.dot (b);
    if (w < 0.0f || w > bb)
        return false;

    t = candidate;
    return true;
}

void Rectangle3d::createMirrorMatrix (Matrix& m)
{
    m = mirrorMatrixFor (normal, origin);
}

void Rectangle3d::transform (const Matrix& m)
{
    origin = m.transformPoint (origin);
    a = m.transformVector (a);
    b = m.transformVector (b);
    normal = m.transformVector (normal);
    // Recomputed because a general matrix may change the edges' lengths.
    aa = a.dot (a);
    bb = b.dot (b);
}

bool Rectangle3d::pointIsInside (const Point3d& p) const
{
    return (p - origin).dot (normal) >= 0.0f;
}

bool Rectangle3d::isInside (const Surface& other)
{
    return other.pointIsInside (origin) && other.pointIsInside (origin + b)
           && other.pointIsInside (origin + a) && other.pointIsInside (origin + a + b);
}
