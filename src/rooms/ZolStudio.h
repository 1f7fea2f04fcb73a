/*
 * Declares the Studio room as one constant instance. Its name, room code, stage and view sizes and
 * early-reflection rule are given inline, and the rest is defined in the .cpp.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolStudio : public ZolRoom
{
public:
    static const ZolStudio instance;

    const char* getName() const override { return "Studio"; }
    int getID() const override { return fourCC ("Stdi"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The first two values match the 16m x 11m stage size given in getDescription. */
    StageDimensions getStageDimensions() const override { return {16.0, 11.0, 5.0, 2.5}; }
    StageDimensions getViewArea() const override { return {27.0, 22.0, 0.0, 9.5}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::studio();
    }
    bool canAccomodateSeating (const SeatingPlanPreset& plan) const override;
};
