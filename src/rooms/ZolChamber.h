/*
 * Declares the Chamber room singleton with inline constants, and overrides the seating test so
 * that some plans are refused.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolChamber : public ZolRoom
{
public:
    static const ZolChamber instance;

    const char* getName() const override { return "Chamber"; }
    int getID() const override { return fourCC ("Cham"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The 15 x 15.5 m stage matches the description. The 32 x 28 m picture reaches 12.3 m in front
       of y = 0. */
    StageDimensions getStageDimensions() const override { return {15.0, 15.5, 10.0, 7.0}; }
    StageDimensions getViewArea() const override { return {32.0, 28.0, 0.0, 12.3}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::chamber();
    }
    /* Defined in the source file, where it is tested on the plan id. */
    bool canAccomodateSeating (const SeatingPlanPreset& plan) const override;
};
