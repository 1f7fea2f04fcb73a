/*
 * Surface operations for a flat polygon. A ray hit is found by intersecting its plane and then
 * counting crossings in two dimensions. It also builds a mirror matrix about its plane, transforms
 * in place, and tests points against the half-space its normal faces.
 */
#include "geometry/Polygon.h"

#include <cmath>

Polygon::Polygon (std::initializer_list<Point3d> points)
{
    for (const auto& p : points)
        addVertex (p);
}

void Polygon::addVertex (const Point3d& p)
{
    if (numVertices < maxVertices)
        vertices[numVertices++] = p;
}

Vector3d Polygon::getNormal() const
{
    if (numVertices < 3)
        return {};
    // Only the first three vertices are used, so the plane and its facing come from them;
    // collinear ones give a zero vector.
    return (vertices[2] - vertices[1]).cross (vertices[0] - vertices[1]);
}

bool Polygon::hit (const Ray& ray, float& t)
{
    if (numVertices < 3)
        return false;

    const Vector3d n = getNormal();
    const float candidate = (vertices[0] - ray.origin).dot (n) / ray.direction.dot (n);
    if (!isAcceptedHitParameter (candidate))
        return false;

    const Point3d p = ray.at (candidate);

    // Project onto the coordinate plane the polygon is least foreshortened in.
    const float ax = std::abs (n.x), ay = std::abs (n.y), az = std::abs (n.z);
    // Drops the axis where the normal is largest. By default x is dropped, keeping y and z. For a
    // normal mostly along z, such as a floor with n = (0, 0, 1), z is dropped, keeping x and y.
    // Otherwise y is dropped when |ny| > |nx|.
    int sAxis = 1, rAxis = 2;
    if (az > ax && az > ay)
    {
        sAxis = 0;
        rAxis = 1;
    }
    else if (ax < ay)
    {
        sAxis = 0;
        rAxis = 2;
    }

    const auto coordinate = [] (const Point3d& q, int axis)
    { return axis == 0 ? q.x : (axis == 1 ? q.y : q.z); };
    const auto relativeS = [&] (int k) { return coordinate (vertices[k], sAxis) - coordinate (p, sAxis); };
    const auto relativeR = [&] (int k) { return coordinate (vertices[k], rAxis) - coordinate (p, rAxis); };
    // A value exactly on the line r = 0 counts as positive, so each vertex lies on one definite
    // side.
    const auto sign = [] (float r) { return r < 0.0f ? -1 : 1; };

    // Crossings of the ray from the hit point along +s; a hit exactly on a vertex counts once.
    int crossings = 0;
    int previousSign = sign (relativeR (0));
    for (int k = 0; k < numVertices; ++k)
    {
        const int next = k + 1 < numVertices ? k + 1 : 0;
        const float sk = relativeS (k), rk = relativeR (k);
        const float sn = relativeS (next), rn = relativeR (next);
        const int nextSign = sign (rn);

        if (sk == 0.0f && rk == 0.0f)
        {
            ++crossings;
        }
        else if (nextSign != previousSign)
        {
            // A straddling edge wholly on the +s side crosses. An edge partly on that side crosses
            // when its s at r = 0, (sk rn - sn rk) / (rn - rk), is positive.
            if (sk > 0.0f && sn > 0.0f)
                ++crossings;
            else if (!(sk <= 0.0f && sn <= 0.0f) && (sk * rn - sn * rk) / (rn - rk) > 0.0f)
                ++crossings;
        }
        previousSign = nextSign;
    }

    // An even count puts the hit point outside the polygon.
    if ((crossings & 1) == 0)
        return false;

    t = candidate;
    return true;
}

void Polygon::createMirrorMatrix (Matrix& m)
{
    const Vector3d n = getNormal();
    const float length = std::sqrt (n.dot (n));
    // The normal is scaled to unit length when it is nonzero, and the plane passes through the
    // first vertex.
    m = mirrorMatrixFor (length > 0.0f ? n * (1.0f / length) : n, numVertices > 0 ? vertices[0] : Point3d{});
}

void Polygon::transform (const Matrix& m)
{
    for (int k = 0; k < numVertices; ++k)
        vertices[k] = m.transformPoint (vertices[k]);
}

bool Polygon::pointIsInside (const Point3d& p) const
{
    // A point lying on the plane counts as inside.
    return (p - vertices[0]).dot (getNormal()) >= 0.0f;
}

bool Polygon::isInside (const Surface& other)
{
    for (int k = 0; k < numVertices; ++k)
        if (!other.pointIsInside ((*this)[k]))
            return false;
    return true;
}
