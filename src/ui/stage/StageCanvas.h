#pragma once

#include "rooms/SeatingPlan.h"
#include "rooms/ZolRoomImage.h"
#include "scene/StageDimensions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The stage drawing: the current room's picture with the seating areas over it. A stage point (x, y)
    in metres sits at pixel (width / 2 + x * s, frontY - y * s), s being the zoom in pixels per metre.
    Message thread only. */
class StageCanvas : public juce::Component
{
public:
    static constexpr double minimumZoom = 10.0, maximumZoom = 50.0, zoomStep = 5.0, defaultZoom = 20.0;

    StageCanvas();
    ~StageCanvas() override;

    /** Takes the room of a stored room code: its view area, and a new picture only when the room differs
        from the one the current picture shows. */
    void setRoom (int storedRoomCode);

    /** Fills the seating plan with the plan of a stored plan id when the current room holds it (ids
        other than 1 to 6 mean none); otherwise empties it. */
    void setSeatingPlan (int storedPlanId);

    const StageDimensions& getViewArea() const { return viewArea; }

    /** Whole pixels per metre, 10 to 50 in steps of 5. */
    double getPixelsPerMetre() const { return pixelsPerMetre; }
    void setPixelsPerMetre (double zoom);

    ZolRoomImage* getRoomImage() const { return roomImage.get(); }
    const SeatingPlan& getSeatingPlan() const { return seatingPlan; }

    void paint (juce::Graphics& g) override;

private:
    int roomCode = 0;
    StageDimensions viewArea;
    double pixelsPerMetre = defaultZoom;
    std::unique_ptr<ZolRoomImage> roomImage;
    SeatingPlan seatingPlan;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageCanvas)
};
