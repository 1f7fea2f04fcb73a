#pragma once

/** A direction or an edge in stage metres; not necessarily of unit length. */
struct Vector3d
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    Vector3d operator+ (const Vector3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3d operator- (const Vector3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3d operator* (float s) const { return {x * s, y * s, z * s}; }
    bool operator== (const Vector3d& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!= (const Vector3d& o) const { return !(*this == o); }

    /** Summed x, then y, then z: the hit tests and mirror images depend on this exact order. */
    float dot (const Vector3d& o) const { return x * o.x + y * o.y + z * o.z; }

    Vector3d cross (const Vector3d& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
};
