#pragma once

#include "engine/AirAbsorptionParameters.h"
#include "geometry/ReflectionRenderSet.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"

#include <memory>
#include <vector>

class ZolRoom;

/** The render frame of one instance: everything the room-simulator stages learn about the scene. Built
    on the message thread and not changed after it was handed over, except directOffset. */
struct SoundSourceRenderBuffer
{
    RoomSimulatorRouting routing;
    /** One per active routing, in the same order. */
    std::vector<std::unique_ptr<ReflectionRenderSet>> renderSets;
    AirAbsorptionParameters airAbsorption;
    RoomSimulatorSetup setup;
    const ZolRoom* room = nullptr; // a process-wide singleton, not owned
    /** Common direct-path offset in samples; 0 until the first stage that needs it stores it (the one
        field a stage may write after hand-over, hence mutable). */
    mutable juce::int32 directOffset = 0;
    bool sourceArrayFlag = false;
    bool erMorphing = false;
    bool removeTransients = false;
    juce::int32 group = 1;

    /** Whether the stages would render o exactly as this frame: handing such a frame over would only
        restart their glides. */
    bool rendersAs (const SoundSourceRenderBuffer& o) const
    {
        if (room != o.room || group != o.group || sourceArrayFlag != o.sourceArrayFlag
            || erMorphing != o.erMorphing || removeTransients != o.removeTransients
            || airAbsorption != o.airAbsorption || setup != o.setup
            || routing.activeRoutings != o.routing.activeRoutings
            || routing.numInputChannels != o.routing.numInputChannels
            || renderSets.size() != o.renderSets.size())
            return false;

        for (size_t i = 0; i < renderSets.size(); ++i)
        {
            const auto& a = *renderSets[i];
            const auto& b = *o.renderSets[i];
            if (a.source != b.source || !(a.microphone == b.microphone) || a.paths.size() != b.paths.size())
                return false;
            for (size_t p = 0; p < a.paths.size(); ++p)
                if (!a.paths[p].sameAs (b.paths[p]))
                    return false;
        }
        return true;
    }
};
