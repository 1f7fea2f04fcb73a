#include "ui/stage/StageCanvas.h"

#include "rooms/ZolRooms.h"
#include "rooms/ZolSeatingPlans.h"

#include <cmath>

StageCanvas::StageCanvas()
{
    setOpaque (true);
    setRoom (0);
}

StageCanvas::~StageCanvas() = default;

void StageCanvas::setRoom (int storedRoomCode)
{
    roomCode = storedRoomCode;
    const ZolRoom& room = ZolRooms::getRoomForID (storedRoomCode);
    viewArea = room.getViewArea();

    // Compared with the mapped room, so that an unlisted code does not decode the same picture again.
    if (roomImage == nullptr || roomImage->getRoomID() != room.getID())
        roomImage = room.createImage();

    repaint();
}

void StageCanvas::setSeatingPlan (int storedPlanId)
{
    SeatingPlanPreset& plan = ZolSeatingPlans::getPlanForID (storedPlanId);
    if (ZolRooms::getRoomForID (roomCode).canAccomodateSeating (plan))
        plan.setup (seatingPlan);
    else
        seatingPlan.clear();

    repaint();
}

void StageCanvas::setPixelsPerMetre (double zoom)
{
    const double snapped = std::round (zoom / zoomStep) * zoomStep;
    pixelsPerMetre = juce::jlimit (minimumZoom, maximumZoom, std::isfinite (snapped) ? snapped : defaultZoom);
    repaint();
}

void StageCanvas::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    if (roomImage != nullptr)
        roomImage->paint (g, *this);

    const float frontY = (float) (getHeight() - (getHeight() - (int) (viewArea.depth * pixelsPerMetre)) / 2
                                  - viewArea.depthOffset * pixelsPerMetre);
    const auto toPixels = juce::AffineTransform::scale ((float) pixelsPerMetre, (float) -pixelsPerMetre)
                              .translated ((float) (int) (getWidth() * 0.5), frontY);

    // Every area is drawn in white, whatever its colour.
    for (int i = 0; i < seatingPlan.getNumAreas(); ++i)
    {
        juce::Path onScreen (seatingPlan.getArea (i).path);
        onScreen.applyTransform (toPixels);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x19));
        g.fillPath (onScreen);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb3));
        g.strokePath (onScreen, juce::PathStrokeType (1.0f));
    }
}
