#pragma once

#include "processor/ZolGlobalProcessor.h"
#include "processor/ZolPluginParameters.h"

/** The engine's way to a group: looked up at each use instead of kept, since the groups go with the
    global processor when the last instance leaves, before that instance's stages are destroyed. A
    number outside 1 to 8 means group 1; without a global processor there is no group. */
namespace InstanceGroupLookup
{
inline InstanceGroup* find (int group)
{
    auto* global = ZolGlobalProcessor::getInstance();
    return global != nullptr ? global->getGroup (ZOL::PluginInstance::validGroupNumber (group)) : nullptr;
}

inline PluginParameters* parametersOf (int group)
{
    auto* g = find (group);
    return g != nullptr ? &g->getParameters() : nullptr;
}

/** Moves a listener from the parameter set of group `current` to that of `group` and stores the new
    number; nothing happens when the number is unchanged. A `current` of 0 or less means not attached. */
inline void followGroup (ParameterListener& listener, int& current, int group)
{
    if (group == current)
        return;

    if (auto* previous = parametersOf (current); previous != nullptr && current > 0)
        previous->getChangeBroadcaster().removeListener (&listener);

    current = group;
    if (auto* set = parametersOf (current))
        set->addListener (&listener);
}

inline RoomRenderPipeline* renderPipelineOf (int group)
{
    auto* g = find (group);
    return g != nullptr ? &g->getRenderPipeline() : nullptr;
}
} // namespace InstanceGroupLookup
