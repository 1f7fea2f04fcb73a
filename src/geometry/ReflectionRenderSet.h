#pragma once

#include "geometry/ReflectionPath.h"
#include "geometry/Microphone.h"
#include "geometry/SoundSource.h"

#include <vector>

/** The valid sound paths of one active source-microphone pair of a render frame. */
struct ReflectionRenderSet
{
    SoundSource source;    // as stored in the instance's array, relative to the array
    Microphone microphone; // as stored in the group's array
    /** In the order of the microphone's virtual microphones: the direct path first when present, then
        ascending reflection order. */
    std::vector<ReflectionPath> paths;
};
