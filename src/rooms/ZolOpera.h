/*
 * Declares the Opera room singleton, whose name, id, stage limits, view area and reflection rule
 * are inline constants.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolOpera : public ZolRoom
{
public:
    static const ZolOpera instance;

    const char* getName() const override { return "Opera"; }
    int getID() const override { return fourCC ("Oper"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The 16 x 22 m stage matches the description. The 40 x 35 m picture runs from y = −13 to 22. */
    StageDimensions getStageDimensions() const override { return {16.0, 22.0, 10.0, 8.0}; }
    StageDimensions getViewArea() const override { return {40.0, 35.0, 0.0, 13.0}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::opera();
    }
};
