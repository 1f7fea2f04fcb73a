#include "rooms/ZolRoom.h"

#include "engine/ReflectionParameters.h"

// Placeholder until the early-reflection engine lands: no room configures a reflector or produces taps
// yet. Each room overrides these two with its own reflector and wall table.
void ZolRoom::setupReverb (ReverbProcessorChannel&, double, int, bool) const {}

std::vector<std::vector<ReflectionParameters>> ZolRoom::getDelays (const ReflectionRenderSet*, double,
                                                                   int) const
{
    return {};
}

bool ZolRoom::canAccomodateSeating (const SeatingPlanPreset&) const
{
    return true;
}
