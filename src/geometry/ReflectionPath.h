#pragma once

#include <juce_core/juce_core.h>

/** One valid sound path from a source to a (virtual) microphone: the direct path (order 0) or a
    reflection off up to two walls. */
struct ReflectionPath
{
    static constexpr int maxWalls = 10;

    float distance = 0.0f;  // metres from the source to the (virtual) microphone
    float sourceCos = 0.0f; // source direction . direction towards the microphone
    float micCos = 0.0f;    // microphone direction . direction back towards the source
    juce::int32 order = 0;
    /** Surface ids of the path's walls in reflection order; the first `order` entries are meaningful. */
    juce::int32 walls[maxWalls] = {};

    bool sameAs (const ReflectionPath& o) const noexcept
    {
        if (distance != o.distance || sourceCos != o.sourceCos || micCos != o.micCos || order != o.order)
            return false;
        for (int k = 0; k < juce::jlimit (0, maxWalls, (int) order); ++k)
            if (walls[k] != o.walls[k])
                return false;
        return true;
    }
};
