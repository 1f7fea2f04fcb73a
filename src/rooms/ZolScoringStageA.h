/*
 * Declares Scoring Stage A as a single constant instance. Its name, room code, stage and view
 * sizes and early-reflection rule are given inline, and the rest is defined in the .cpp.
 */
#pragma once

#include "parameters/FourCC.h"
#include "rooms/EarlyReflectionRule.h"
#include "rooms/ZolRoom.h"

class ZolScoringStageA : public ZolRoom
{
public:
    static const ZolScoringStageA instance;

    const char* getName() const override { return "Scoring Stage A"; }
    int getID() const override { return fourCC ("ScSA"); }
    RoomGeometry getRoomGeometry() const override;
    std::unique_ptr<ZolRoomImage> createImage() const override;
    /* The first two values match the 22m x 14m stage size that getDescription reports. */
    StageDimensions getStageDimensions() const override { return {22.0, 14.0, 8.0, 3.0}; }
    StageDimensions getViewArea() const override { return {38.0, 24.0, 0.0, 7.8}; }
    juce::Image getIcon() const override;
    const char* getDescription() const override;
    const EarlyReflectionRule* getEarlyReflectionRule() const override
    {
        return &EarlyReflectionRule::scoringStageA();
    }
    bool canAccomodateSeating (const SeatingPlanPreset& plan) const override;
};
