/*
 * Declares the Concert Hall B singleton, whose name, id, stage limits, view area and reflection
 * rule are inline constants.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolConcertHallB : public ZolRoom
{
public:
    static const ZolConcertHallB instance;

    const char* getName() const override { return "Concert Hall B"; }
    int getID() const override { return fourCC ("CoHB"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The 18 x 20 m stage matches the description. The 36 x 30 m picture runs from y = −7 to 23. */
    StageDimensions getStageDimensions() const override { return {18.0, 20.0, 10.0, 6.0}; }
    StageDimensions getViewArea() const override { return {36.0, 30.0, 0.0, 7.0}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::concertHallB();
    }
};
