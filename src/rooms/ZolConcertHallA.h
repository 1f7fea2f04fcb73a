/*
 * Declares the Concert Hall A singleton, whose name, id, stage limits, view area and reflection
 * rule are inline constants.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolConcertHallA : public ZolRoom
{
public:
    static const ZolConcertHallA instance;

    const char* getName() const override { return "Concert Hall A"; }
    int getID() const override { return fourCC ("CoHA"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The 20 x 23 m stage matches the description. The 40 x 32 m picture reaches 9 m in front of y
       = 0. */
    StageDimensions getStageDimensions() const override { return {20.0, 23.0, 10.0, 8.5}; }
    StageDimensions getViewArea() const override { return {40.0, 32.0, 0.0, 9.0}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::concertHallA();
    }
};
