/*
 * Draws the shown room's picture, its stage grid and the seating plan's areas, and holds the
 * microphone item and one item per instance as children. On a canvas built with an editor context,
 * a ParameterBinding on the selected group calls handleParameterChange. That call reloads the room
 * only when the picture's stored code differs from the group's, and it re-applies the seating plan
 * every time. The group manager's listener calls add and remove instance items, and selection
 * changes are passed to each item. A drag on the bare canvas pans the viewport.
 */
#include "ui/stage/StageCanvas.h"

#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "rooms/ZolSeatingPlans.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/stage/StageComponent.h"

#include <cmath>

// No context, binding or microphone item here; the picture is still null, so setRoom(0) always
// loads its room.
StageCanvas::StageCanvas()
{
    setRoom (0);
}

StageCanvas::StageCanvas (EditorContext& c) : context (&c)
{
    microphoneItem = StageItems::createMicrophoneItem (*this);
    c.getSelection().addListener (this);
    addAndMakeVisible (*microphoneItem);

    // Reads the room and plan at once (the first room load counts as a room change), then after every
    // handled change of either and every switch of the shown group.
    binding = std::make_unique<ParameterBinding> (
        c, ParameterBinding::Target::selectedGroup(),
        std::initializer_list<const Parameter*>{&ZOL::Room::SeatingPlan, &ZOL::Room::RoomID},
        [this] { handleParameterChange(); });
    // The binding's first refresh came while it was being built.
    handleParameterChange();

    c.getGroups().addInstancesInSelectedGroupListener (this);
    c.getGroups().updateInstancesInSelectedGroup();
}

// The binding goes first, since its callback calls into this canvas; instance items then go before
// the microphone item.
StageCanvas::~StageCanvas()
{
    if (context != nullptr)
    {
        context->getSelection().removeListener (this);
        context->getGroups().removeInstancesInSelectedGroupListener (this);
    }
    binding.reset();
    roomImage.reset();
    seatingPlan.clear();
    clearInstances();
    microphoneItem.reset();
}

double StageCanvas::zoomFromStored (double storedZoom)
{
    // Rounds to the nearest multiple of zoomStep, then clamps: 23 is 4.6 steps, rounded to 5, so
    // 25; 7 rounds to 5 and clamps to 10. NaN and infinities stay non-finite and give 20.
    const double snapped = std::round (storedZoom / zoomStep) * zoomStep;
    return std::isfinite (snapped) ? juce::jlimit (minimumZoom, maximumZoom, snapped) : defaultZoom;
}

bool StageCanvas::setRoom (int storedRoomCode)
{
    // The stored value, not the room it maps to, is compared: a code naming no room loads its room anew.
    if (roomImage != nullptr && roomImage->getRoomID() == storedRoomCode)
        return false;

    const ZolRoom& room = ZolRooms::getRoomForID (storedRoomCode);
    viewArea = room.getViewArea();
    roomImage = room.createImage();
    grid.setArea (room.getStageDimensions());
    stageDimensions = room.getStageDimensions();
    repaint();
    return true;
}

void StageCanvas::setSeatingPlan (int storedPlanId)
{
    SeatingPlanPreset& plan = ZolSeatingPlans::getPlanForID (storedPlanId);
    // The plan is checked against the room the picture shows (code 0 without a picture), so the
    // room must be set first when both change.
    const int roomCode = roomImage != nullptr ? roomImage->getRoomID() : 0;
    if (ZolRooms::getRoomForID (roomCode).canAccomodateSeating (plan))
        plan.setup (seatingPlan);
    else
        seatingPlan.clear();

    repaint();
}

void StageCanvas::handleParameterChange()
{
    // Null while the binding is being built, so its first refresh does nothing here; always null
    // on a canvas without a context.
    if (binding == nullptr)
        return;
    const int roomCode = binding->getValue<int> (ZOL::Room::RoomID);

    if (roomImage == nullptr || roomImage->getRoomID() != roomCode)
    {
        // The stored view belongs to the old room's layout. Not a refresh echo: nothing shows this value.
        if (!binding->getValue<juce::var> (ZOL::UserInterface::ViewPosition).isVoid())
            binding->storeViewState (ZOL::UserInterface::ViewPosition, juce::var());
        // The stored view was cleared above, so updateStageSize finds no stored position and keeps
        // the stage point at the view's centre instead.
        setRoom (roomCode);
        if (stagePanel != nullptr)
            stagePanel->updateStageSize (true);
    }

    setSeatingPlan (binding->getValue<int> (ZOL::Room::SeatingPlan));
}

void StageCanvas::setPixelsPerMetre (double zoom)
{
    pixelsPerMetre = zoomFromStored (zoom);
    repaint();
}

int StageCanvas::frontLineFor (int height, const StageDimensions& area, double ppm)
{
    // Centres the view area's depth, then moves up by the depth offset. With height 600, a 20 m
    // depth at 20 pixels per metre spans 400, and (600 - 400) / 2 is 100. That gives 600 - 100 =
    // 500, and a 2 m offset puts y = 0 at row 460, so the area runs from row 500 up to 100.
    return (int) ((double) (height - (height - (int) (area.depth * ppm)) / 2) - area.depthOffset * ppm);
}

juce::Point<int> StageCanvas::toPixels (juce::Point<float> p) const
{
    return {(int) (p.x * pixelsPerMetre) + getCentreLine(), (int) (-(p.y * pixelsPerMetre)) + getFrontLine()};
}

juce::Point<float> StageCanvas::toStage (juce::Point<int> pixel) const
{
    const double perPixel = 1.0 / pixelsPerMetre;
    return {(float) ((double) (pixel.x - getCentreLine()) * perPixel),
            -(float) ((double) (pixel.y - getFrontLine()) * perPixel)};
}

void StageCanvas::update()
{
    repaint();
    if (microphoneItem != nullptr)
        microphoneItem->stageLayoutChanged();
    for (auto& item : soundSources)
        item->stageLayoutChanged();
}

juce::Array<PluginInstance*> StageCanvas::getShownInstances() const
{
    juce::Array<PluginInstance*> shown;
    for (auto& item : soundSources)
        shown.add (item->getInstance());
    return shown;
}

void StageCanvas::paint (juce::Graphics& g)
{
    // No background of its own: outside the picture the stage frame behind shows.
    if (roomImage != nullptr)
        roomImage->paint (g, getWidth(), getHeight(), pixelsPerMetre, viewArea);

    grid.paint (g);

    // The scale is cut to whole pixels and y is flipped, so an area point (x, y) lands at (k x +
    // centre line, front line - k y), with no per-point truncation.
    const auto k = (float) (int) pixelsPerMetre;
    const auto toScreen =
        juce::AffineTransform (k, 0.0f, (float) getCentreLine(), 0.0f, -k, (float) getFrontLine());
    // Every area is drawn in white, whatever its colour.
    for (int i = 0; i < seatingPlan.getNumAreas(); ++i)
    {
        juce::Path onScreen (seatingPlan.getArea (i).path);
        onScreen.applyTransform (toScreen);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x19));
        g.fillPath (onScreen);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb3));
        g.strokePath (onScreen, juce::PathStrokeType (1.0f));
    }
}

void StageCanvas::mouseDown (const juce::MouseEvent&)
{
    lastDragOffset = {};
}

void StageCanvas::mouseDrag (const juce::MouseEvent& e)
{
    const auto travel = e.position - e.mouseDownPosition;
    // The view moves by the change in scaled travel since the last event. Moving 10 pixels right
    // gives 15 and shifts the view 15 left; then 12 gives 18 and shifts it 3 more, so rounding
    // never piles up.
    const juce::Point<int> d ((int) (juce::roundToInt (travel.x) * panFactor),
                              (int) (juce::roundToInt (travel.y) * panFactor));
    if (viewport != nullptr && viewport->getViewedComponent() != nullptr)
        viewport->setViewPosition (viewport->getViewPosition() - d + lastDragOffset);
    lastDragOffset = d;
}

void StageCanvas::mouseUp (const juce::MouseEvent& e)
{
    if (stagePanel != nullptr && e.mouseWasDraggedSinceMouseDown())
        stagePanel->saveViewPosition();
}

void StageCanvas::selectionChanged()
{
    for (auto& item : soundSources)
        item->selectionChanged();
}

void StageCanvas::clearInstances()
{
    while (!soundSources.empty())
        soundSources.pop_back();
}

void StageCanvas::addInstance (PluginInstance& instance)
{
    soundSources.push_back (StageItems::createSoundSourceItem (*this, instance));
    auto& item = *soundSources.back();
    // The selected instance's sources lie above everything, the others below the microphones.
    const bool selected = context != nullptr && context->getSelection().getSelectedInstance() == &instance;
    addAndMakeVisible (item, selected ? -1 : 0);
    item.stageLayoutChanged();
}

void StageCanvas::removeInstance (PluginInstance& instance)
{
    // Only the first matching item is erased, which destroys it; returning at once keeps the
    // erased iterator from being used.
    for (auto i = soundSources.begin(); i != soundSources.end(); ++i)
        if ((*i)->getInstance() == &instance)
        {
            soundSources.erase (i);
            return;
        }
}
