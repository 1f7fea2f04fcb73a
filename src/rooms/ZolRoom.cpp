/*
 * Supplies default room behaviour: reverb set-up and early-reflection delays both go through the
 * room's rule. A room without one gets no reflector and no taps.
 */
#include "rooms/ZolRoom.h"

#include "geometry/ReflectionParameters.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ReverbChannelSetup.h"

void ZolRoom::setupReverb (ReverbChannelSetup& channel, double, int, bool) const
{
    if (const auto* rule = getEarlyReflectionRule())
        rule->setupReverb (channel);
    else
        channel.setupWithoutReflector();
}

std::vector<std::vector<ReflectionParameters>> ZolRoom::getDelays (const ReflectionRenderSet* set, double,
                                                                   int) const
{
    if (const auto* rule = getEarlyReflectionRule())
        return rule->getDelays (set);
    return {};
}

// Accepts every plan. The Chamber and the Church override this to refuse some ids.
bool ZolRoom::canAccomodateSeating (const SeatingPlanPreset&) const
{
    return true;
}
