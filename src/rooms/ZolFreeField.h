/*
 * Declares the Free Field singleton, whose 50 x 50 m stage equals its view area.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/ZolRoom.h"

/* Overrides no reflection rule, so ZolRoom's null default sends setupReverb to
   setupWithoutReflector and makes getDelays return an empty list. */
class ZolFreeField : public ZolRoom
{
public:
    static const ZolFreeField instance;

    const char* getName() const override { return "Free Field"; }
    int getID() const override { return fourCC ("FrFi"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    StageDimensions getStageDimensions() const override { return {50.0, 50.0, 10.0, 20.0}; }
    StageDimensions getViewArea() const override { return {50.0, 50.0, 0.0, 20.0}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
};
