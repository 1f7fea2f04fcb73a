#pragma once

#include "geometry/Point3d.h"
#include "scene/VirtualRoomTree.h"

#include <algorithm>
#include <cstdint>

/** One microphone capsule as heard in one image room. */
struct VirtualMicrophone
{
    static constexpr int maxReflections = 10;

    Point3d position;
    Vector3d direction;
    int32_t reflectionCount = 0;             // the image room's order: 0 for the real room
    int32_t surfaceIds[maxReflections] = {}; // the image room's path; the first reflectionCount are valid

    /** The capsule at position, facing direction in the real room, mirrored into imageRoom. */
    static VirtualMicrophone inImageRoom (const VirtualRoomTree& imageRoom, const Point3d& position,
                                          const Vector3d& direction)
    {
        VirtualMicrophone v;
        const Matrix& m = imageRoom.getMatrix();
        v.position = m.transformPoint (position);
        v.direction = m.transformVector (direction);
        v.reflectionCount = std::min (imageRoom.getPathLength(), (int) maxReflections);
        for (int k = 0; k < v.reflectionCount; ++k)
            v.surfaceIds[k] = imageRoom.getPathEntry (k);
        return v;
    }
};
