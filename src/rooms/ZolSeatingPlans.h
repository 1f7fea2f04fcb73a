#pragma once

#include "rooms/SeatingPlanPreset.h"

/** The seven seating plans, ids 0 to 6. Each is a stateless singleton; message thread only. */
namespace ZolSeatingPlans
{
#define ZOL_DECLARE_SEATING_PLAN(ClassName)                                                                  \
    class ClassName : public SeatingPlanPreset                                                               \
    {                                                                                                        \
    public:                                                                                                  \
        static ClassName instance;                                                                           \
        int getID() const override;                                                                          \
        juce::String getName() override;                                                                     \
        void setup (SeatingPlan& plan) override;                                                             \
    };

ZOL_DECLARE_SEATING_PLAN (None)
ZOL_DECLARE_SEATING_PLAN (LargeOrchestra)
ZOL_DECLARE_SEATING_PLAN (MediumOrchestra)
ZOL_DECLARE_SEATING_PLAN (SmallOrchestra)
ZOL_DECLARE_SEATING_PLAN (OrchestraChoir)
ZOL_DECLARE_SEATING_PLAN (Choir)
ZOL_DECLARE_SEATING_PLAN (BigBand)

#undef ZOL_DECLARE_SEATING_PLAN

/** The plan of a stored plan id: 1 to 6 give those plans, anything else "None". */
SeatingPlanPreset& getPlanForID (int storedPlanId);
} // namespace ZolSeatingPlans
