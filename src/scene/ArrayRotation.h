#pragma once

#include "geometry/Point3d.h"

/** Turns the frame of a microphone or sound-source array onto the stage.

    Uses the array direction's x and y as they are, not normalised: a direction of (0, 1, 0) leaves the
    frames equal. Stored arrays have always been turned this way, so the scaling of a non-unit
    direction is kept. */
struct ArrayRotation
{
    float dx = 0.0f, dy = 1.0f;

    explicit ArrayRotation (const Vector3d& arrayDirection) : dx (arrayDirection.x), dy (arrayDirection.y) {}

    Vector3d rotate (const Vector3d& v) const { return {v.x * dy + v.y * dx, v.y * dy - v.x * dx, v.z}; }

    /** The stage position of a point given relative to the reference point. */
    Point3d toStage (const Point3d& reference, const Point3d& offset) const
    {
        return {offset.y * dx + offset.x * dy + reference.x, offset.y * dy + (reference.y - offset.x * dx),
                reference.z + offset.z};
    }
};

#include "geometry/StageDimensions.h"

#include <cmath>

/** The reference point of an array moved by the largest per-axis correction any of its elements needs
    to lie on the stage (an element's correction replaces the running one only when strictly larger).
    An array wider than the stage is moved, not squeezed. Without elements the position is returned. */
template <typename ElementArray>
Point3d clampArrayPosition (const Point3d& position, const Vector3d& direction, const ElementArray& elements,
                            const StageDimensions& stage)
{
    const float dx = direction.x, dy = direction.y;
    float correction[3] = {0.0f, 0.0f, 0.0f};

    for (const auto& e : elements)
    {
        const Point3d p{position.x + e.offset.x * dy + e.offset.y * dx,
                        position.y - e.offset.x * dx + e.offset.y * dy, position.z + e.offset.z};
        const Point3d clamped = stage.clamp (p);
        const float diff[3] = {clamped.x - p.x, clamped.y - p.y, clamped.z - p.z};

        for (int axis = 0; axis < 3; ++axis)
            if (std::abs (diff[axis]) > std::abs (correction[axis]))
                correction[axis] = diff[axis];
    }

    return {position.x + correction[0], position.y + correction[1], position.z + correction[2]};
}
