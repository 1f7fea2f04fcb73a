#pragma once

#include "ui/binding/ParameterBinding.h"
#include "ui/stage/StageCanvas.h"
#include "ui/stage/ZolStageViewport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class PluginParameters;

/** The stage panel: shows the stage canvas in a viewport without scroll bars, zooms with the mouse wheel
    in steps of 5 pixels per metre from 10 to 50 keeping the stage point at the view's centre, and keeps
    each group's zoom ("UI Zoom Pixel Per M") and view position ("UI View Position", the view's top-left
    corner in canvas pixels) in that group's parameters: read when built and on a group switch, written
    when the user zooms or pans, and for the group shown so far on a switch and when the panel closes.
    Draws its frame and the caption "Group: n" over everything. Message thread. */
class StageComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit StageComponent (EditorContext& context);
    ~StageComponent() override;

    /** Sizes the canvas from the room's view area and the scale (at least the panel's size); with
        restoreViewPosition it then shows the group's stored view, or, when none is stored, keeps the
        stage point that was at the view's centre there. */
    void updateStageSize (bool restoreViewPosition);

    /** The user moved the view: stores its top-left corner into the shown group's view position. */
    void saveViewPosition();

    /** A stored view position as a point: an array of numbers (missing elements read as 0); nothing for
        any other value or for numbers beyond the range of pixels. */
    static std::optional<juce::Point<int>> readViewPosition (const juce::var& stored);

    StageCanvas& getCanvas() noexcept { return canvas; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::Point<int> getViewPosition() const { return viewport.getViewPosition(); }
    juce::String getCaption() const;

    /** The instances whose items the stage shows, in the order they arrived. */
    juce::Array<PluginInstance*> getShownInstances() const { return canvas.getShownInstances(); }

    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    /** What the view's pixels meant: enough to find the stage point at its centre again. */
    struct Layout
    {
        int width = 0, height = 0;
        double pixelsPerMetre = StageCanvas::defaultZoom;
        StageDimensions viewArea;
        juce::Point<int> view;
    };

    void zoomChanged();
    void showShownGroup();

    double storedZoom() const;
    void storeZoomAndView();
    void setViewPosition (juce::Point<int> position);
    juce::Point<int> centredOnStageFront() const;
    /** Sizes the canvas; what it showed before goes into the returned layout. */
    Layout resizeCanvas();
    void keepCentre (const Layout& before);

    UserInterfaceGroupManager& groups;
    ZolStageViewport viewport;
    StageCanvas canvas;
    juce::Slider zoomSlider;
    bool viewPositionRestored = false;
    Layout shown;
    // After the canvas's: a group switch stores and re-reads the view before the canvas takes the room.
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageComponent)
};
