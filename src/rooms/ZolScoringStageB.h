/*
 * Declares Scoring Stage B as one constant instance. Everything except the geometry, image, icon
 * and description is given inline.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolScoringStageB : public ZolRoom
{
public:
    static const ZolScoringStageB instance;

    const char* getName() const override { return "Scoring Stage B"; }
    int getID() const override { return fourCC ("ScSB"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    StageDimensions getStageDimensions() const override { return {16.0, 16.0, 10.0, 3.5}; }
    /* createImage passes this to the room image, so it sets how the stage picture is framed. */
    StageDimensions getViewArea() const override { return {40.0, 39.0, 0.0, 15.0}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::scoringStageB();
    }
};
