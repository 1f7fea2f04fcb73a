#pragma once

#include "geometry/Directivity.h"
#include "geometry/Point3d.h"

/** One radiating point of a sound-source array, in the array's own frame. */
struct SoundSource
{
    Point3d offset;
    Vector3d direction;
    Directivity directivity;

    bool operator== (const SoundSource& o) const
    {
        return offset == o.offset && direction == o.direction && directivity.value == o.directivity.value;
    }
    bool operator!= (const SoundSource& o) const { return !(*this == o); }
};
