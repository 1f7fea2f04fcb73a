#pragma once

#include "geometry/Point3d.h"
#include "geometry/StageDimensions.h"
#include "ui/stage/DirectionControl.h"
#include "ui/stage/PositionControl.h"
#include "ui/stage/StageItem.h"

#include <cmath>

/** A stage item the user drags and turns: its picture is drawn once into a cached square image,
    centred on the item's stage position and turned by its direction; a round handle at the centre
    moves it, a triangle beside the circle turns it. Elsewhere in its square the item lets the pointer
    through to the canvas. The subclass draws the picture and stores what the handles give. Message
    thread. */
class StageControl : public StageItem, public PositionControl::Listener, public DirectionControl::Listener
{
public:
    explicit StageControl (StageCanvas& canvas);
    ~StageControl() override;

    /** Side of the square image in pixels, always positive. */
    virtual int getSizeNeeded() = 0;
    /** Draws the picture; the transform maps item coordinates (origin at the item's position, unturned)
        to image pixels. */
    virtual void draw (juce::Graphics& g, const juce::AffineTransform& transform) = 0;
    virtual Point3d getPosition() = 0;
    /** The direction as a fraction of a full turn, clockwise on the screen from straight down. */
    virtual double getDirectionNormalized() = 0;
    /** A dragged position, already within the stage. */
    virtual void setNewPosition (Point3d position) = 0;
    /** A dragged direction, from the item towards the pointer's point on the floor; not normalised. */
    virtual void setNewDirection (Vector3d direction) = 0;

    void positionChanged (juce::Point<int> screenPosition) override;
    void directionChanged (juce::Point<int> screenPosition) override;

    /** Draws the picture and rebuilds the handles; a new size re-centres the item. */
    void redraw();
    /** Moves the item to its stage position; nothing when it is there already. */
    void updatePosition();
    void zoomFactorChanged();
    void stageLayoutChanged() override { zoomFactorChanged(); }

    /** A screen point in stage metres, without limits. */
    juce::Point<float> screenToStage (juce::Point<int> screenPosition) const;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::Image& getImage() const noexcept { return image; }
    PositionControl& getPositionControl() noexcept { return positionControl; }
    DirectionControl& getDirectionControl() noexcept { return directionControl; }

protected:
    /** Whether a direction can be scaled to unit length across the floor. */
    static bool hasHorizontalLength (const Vector3d& v)
    {
        const double h = (double) v.x * v.x + (double) v.y * v.y;
        return h > 0.0 && std::isfinite (h);
    }

    /** A dragged place for an array (sources or microphones): the pointer's x and y at the array's
        own height, kept on the stage. */
    template <typename Array>
    static void moveTo (Array& array, Point3d position, const StageDimensions& stage)
    {
        array.position = {position.x, position.y, array.position.z};
        array.position = array.getPosition (stage);
    }

    /** A dragged direction for an array: the unit vector across the floor; the caller has checked that
        the direction has a length there. */
    template <typename Array>
    static void turnTo (Array& array, Vector3d direction)
    {
        const double length =
            std::sqrt ((double) direction.x * direction.x + (double) direction.y * direction.y);
        array.direction = {(float) (direction.x / length), (float) (direction.y / length), 0.0f};
    }

    StageCanvas& canvas;

private:
    juce::Image image;
    PositionControl positionControl{*this};
    DirectionControl directionControl{*this};

    JUCE_DECLARE_NON_COPYABLE (StageControl)
};
