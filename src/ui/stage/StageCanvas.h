#pragma once

#include "framework/PluginInstanceSelection.h"
#include "rooms/SeatingPlan.h"
#include "rooms/ZolRoomImage.h"
#include "geometry/StageDimensions.h"
#include "ui/binding/EditorContext.h"
#include "ui/stage/StageGrid.h"
#include "ui/stage/StageItem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class ParameterBinding;
class StageComponent;

/** The stage drawing: the shown room's picture, the one-metre grid over its stage and the seating areas
    of the group's plan, with the stage items (the group's microphone array, one item per instance of the
    group) as children. Dragging where no item takes the mouse pans the view.

    A stage point (x, y) in metres sits at pixel (trunc(x * s) + getCentreLine(), trunc(-y * s) +
    getFrontLine()), s being the scale in pixels per metre; y grows up the screen and every conversion to
    int truncates toward zero.

    Built on an editor's context it follows the shown group's room and seating plan and the instances in
    that group; built without, it shows what setRoom() and setSeatingPlan() give.
    Message thread, but for the group manager's instance calls, which may come from a host thread that
    holds MessageThreadLock (see ScopedMessageThreadLock). */
class StageCanvas : public juce::Component,
                    private PluginInstanceSelection::Listener,
                    private UserInterfaceGroupManager::InstancesInSelectedGroupListener
{
public:
    static constexpr double minimumZoom = 10.0, maximumZoom = 50.0, zoomStep = 5.0, defaultZoom = 20.0;

    /** How far the view moves for each pixel the pointer drags. */
    static constexpr double panFactor = 1.5;

    /** A canvas that follows no group. */
    StageCanvas();

    /** A canvas that shows the group the editor shows, with its items. */
    explicit StageCanvas (EditorContext& context);
    ~StageCanvas() override;

    /** The editor whose shown group the canvas follows; null for a canvas that follows no group. */
    EditorContext* getContext() const noexcept { return context; }

    /** The editor's selection the items follow; null for a canvas that follows no group. */
    PluginInstanceSelection* getSelection() const noexcept
    {
        return context != nullptr ? &context->getSelection() : nullptr;
    }

    /** The panel whose view is re-placed when the room changes; null for none. */
    void setStagePanel (StageComponent* panel) { stagePanel = panel; }

    /** The scale a stored zoom gives: within 10 to 50 on the steps of 5; the default for anything
        that is not a finite number. */
    static double zoomFromStored (double storedZoom);

    /** Takes the room of a stored room code: its view area, stage and a new picture, when the code
        differs from the code of the room the picture shows (so 0, which names Concert Hall A, always
        does). Returns whether it did. */
    bool setRoom (int storedRoomCode);

    /** Fills the seating plan with the plan of a stored plan id when the current room holds it (ids
        other than 1 to 6 mean none); otherwise empties it. */
    void setSeatingPlan (int storedPlanId);

    /** Re-reads the shown group's room and seating plan; a new room clears the group's stored view
        position and re-places the panel's view. */
    void handleParameterChange();

    const StageDimensions& getViewArea() const noexcept { return viewArea; }
    const StageDimensions& getStageDimensions() const noexcept { return stageDimensions; }

    /** Whole pixels per metre, 10 to 50 in steps of 5. */
    double getPixelsPerMetre() const noexcept { return pixelsPerMetre; }
    void setPixelsPerMetre (double zoom);

    /** The pixel column of stage x = 0. */
    int getCentreLine() const noexcept { return (int) (getWidth() * 0.5); }
    /** The pixel row of stage y = 0: the view area is centred vertically. */
    int getFrontLine() const noexcept { return frontLineFor (getHeight(), viewArea, pixelsPerMetre); }
    static int frontLineFor (int canvasHeight, const StageDimensions& viewArea, double pixelsPerMetre);

    juce::Point<int> toPixels (juce::Point<float> stagePoint) const;
    juce::Point<float> toStage (juce::Point<int> pixel) const;

    /** Redraws the canvas and tells every item that its size or scale changed. */
    void update();

    ZolRoomImage* getRoomImage() const noexcept { return roomImage.get(); }
    const SeatingPlan& getSeatingPlan() const noexcept { return seatingPlan; }
    const StageGrid& getGrid() const noexcept { return grid; }

    /** The viewport whose view the canvas pans; null for none. */
    void setViewport (juce::Viewport* v) { viewport = v; }

    /** The microphone item first, then one item per shown instance in the order they arrived. */
    StageItem* getMicrophoneItem() const noexcept { return microphoneItem.get(); }
    juce::Array<PluginInstance*> getShownInstances() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    /** The end of a pan: the panel keeps the view the user moved to. */
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void selectionChanged() override;
    void clearInstances() override;
    void addInstance (PluginInstance& instance) override;
    void removeInstance (PluginInstance& instance) override;

    EditorContext* context = nullptr;
    StageComponent* stagePanel = nullptr;
    juce::Viewport* viewport = nullptr;
    StageDimensions stageDimensions = placeholderStage;
    StageDimensions viewArea = placeholderStage;
    double pixelsPerMetre = defaultZoom;
    juce::Point<int> lastDragOffset;
    std::unique_ptr<StageItem> microphoneItem;
    std::vector<std::unique_ptr<StageItem>> soundSources;
    SeatingPlan seatingPlan;
    StageGrid grid{*this};
    std::unique_ptr<ZolRoomImage> roomImage;
    // Last: it reads the group's values into the members above as soon as it is made.
    std::unique_ptr<ParameterBinding> binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageCanvas)
};
