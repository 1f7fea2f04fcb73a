#pragma once

#include "geometry/Matrix.h"
#include "geometry/Ray.h"

#include <limits>

/** One surface of a room; its normal points into the room. The concrete kinds are plain fixed-size
    records, so that a room's surfaces can be copied wholesale into pool memory. */
class Surface
{
public:
    virtual ~Surface() = default;

    /** Vertex i. */
    virtual Point3d operator[] (int i) const = 0;
    virtual int getNumVertices() const = 0;

    /** True when the ray meets the surface at some t > 0.0001; t is written only then. */
    virtual bool hit (const Ray& ray, float& t) = 0;

    /** The reflection across the surface's plane. */
    virtual void createMirrorMatrix (Matrix& m) = 0;

    /** Moves the surface by m, in place. */
    virtual void transform (const Matrix& m) = 0;

    /** p lies on the inner side of the surface's plane, or on it. */
    virtual bool pointIsInside (const Point3d& p) const = 0;

    /** Every vertex of this surface passes other.pointIsInside. */
    virtual bool isInside (const Surface& other) = 0;

protected:
    Surface() = default;
    Surface (const Surface&) = default;
    Surface& operator= (const Surface&) = default;

    /** Rejects infinite, NaN, and too-near or backward parameters (the comparison is in double). */
    static bool isAcceptedHitParameter (float t)
    {
        constexpr double minimumParameter = 0.0001;
        return t != std::numeric_limits<float>::infinity() && t == t && (double) t > minimumParameter;
    }

    /** The matrix mapping p to p - 2 (n . p + d) n, with d = -(n . p0) and n of unit length. */
    static Matrix mirrorMatrixFor (const Vector3d& n, const Point3d& p0)
    {
        const float d = -n.dot (p0.toVector());
        const float nv[3] = {n.x, n.y, n.z};
        Matrix m;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                m.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * nv[i] * nv[j];
            m.m[i][3] = 0.0f;
        }
        for (int j = 0; j < 3; ++j)
            m.m[3][j] = -2.0f * d * nv[j];
        m.m[3][3] = 1.0f;
        return m;
    }
};
