/*
 * Declares the Cathedral room singleton, whose name, id, stage limits, view area and reflection
 * rule are constants returned inline.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolCathedral : public ZolRoom
{
public:
    static const ZolCathedral instance;

    const char* getName() const override { return "Cathedral"; }
    int getID() const override { return fourCC ("Cath"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The 18 x 26 m stage matches the description. The 60 x 40 m picture spans y from −15.5 to
       24.5. */
    StageDimensions getStageDimensions() const override { return {18.0, 26.0, 10.0, 8.0}; }
    StageDimensions getViewArea() const override { return {60.0, 40.0, 0.0, 15.5}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::cathedral();
    }
};
