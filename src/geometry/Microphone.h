#pragma once

#include "geometry/Directivity.h"
#include "geometry/Point3d.h"

#include <juce_core/juce_core.h>

/** One capsule of a microphone array, in the array's own frame (x to the array's right, y along the
    array's direction, z up). */
struct Microphone
{
    enum ChannelTag
    {
        undescribed = 0,
        left = 1,
        right = 2,
        centre = 3
    };

    Point3d offset;
    Vector3d direction;
    Directivity directivity;
    juce::int32 channelTag = undescribed;

    bool operator== (const Microphone& o) const
    {
        return offset == o.offset && direction == o.direction && directivity.value == o.directivity.value
               && channelTag == o.channelTag;
    }
    bool operator!= (const Microphone& o) const { return !(*this == o); }
};
