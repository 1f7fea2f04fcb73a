/*
 * Declares the Church room singleton with inline constants, and overrides the seating test so that
 * one plan id is refused.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolChurch : public ZolRoom
{
public:
    static const ZolChurch instance;

    const char* getName() const override { return "Church"; }
    int getID() const override { return fourCC ("Chur"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The 14 x 19 m stage matches the description. The 37 x 34 m picture runs from y = −8 to 26. */
    StageDimensions getStageDimensions() const override { return {14.0, 19.0, 10.0, 6.0}; }
    StageDimensions getViewArea() const override { return {37.0, 34.0, 0.0, 8.0}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::church();
    }
    /* Defined in the source file, where it refuses plan id 4 only. */
    bool canAccomodateSeating (const SeatingPlanPreset& plan) const override;
};
