#include "rooms/ZolRoom.h"

#include "engine/ReflectionParameters.h"
#include "engine/ReverbProcessorChannel.h"
#include "rooms/EarlyReflectionRule.h"

void ZolRoom::setupReverb (ReverbProcessorChannel& channel, double, int, bool) const
{
    if (const auto* rule = getEarlyReflectionRule())
        rule->setupReverb (channel);
    else
        channel.setNumReflectors (0, ReverbProcessorChannel::noReflector, {});
}

std::vector<std::vector<ReflectionParameters>> ZolRoom::getDelays (const ReflectionRenderSet* set, double,
                                                                   int) const
{
    if (const auto* rule = getEarlyReflectionRule())
        return rule->getDelays (set);
    return {};
}

bool ZolRoom::canAccomodateSeating (const SeatingPlanPreset&) const
{
    return true;
}
