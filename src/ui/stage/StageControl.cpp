/*
 * Base for a stage item: the subclass's draw renders into a cached square image turned by the
 * item's direction. The same transform places two hit paths: a circle for moving and a triangle
 * for turning. hitTest accepts only points on those paths, so a press elsewhere goes to the canvas
 * behind. The image's centre sits on the item's stage position. positionChanged and
 * directionChanged turn screen points into stage values for the subclass's setters.
 */
#include "ui/stage/StageControl.h"

#include "ui/stage/StageCanvas.h"

#include <cmath>

StageControl::StageControl (StageCanvas& c) : canvas (c)
{
    // Presses on either handle reach the subclass's own mouse handlers too.
    positionControl.addMouseListener (this, false);
    directionControl.addMouseListener (this, false);
    addAndMakeVisible (positionControl);
    addAndMakeVisible (directionControl);
}

StageControl::~StageControl()
{
    positionControl.removeMouseListener (this);
    directionControl.removeMouseListener (this);
}

void StageControl::resized()
{
    // Both handles cover the whole item, so their paths use the item's own pixel coordinates.
    positionControl.setBounds (getLocalBounds());
    directionControl.setBounds (getLocalBounds());
}

void StageControl::paint (juce::Graphics& g)
{
    if (image.isValid() && !g.getClipBounds().isEmpty())
        g.drawImageAt (image, 0, 0);
}

bool StageControl::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    return positionControl.path.contains (p) || directionControl.path.contains (p);
}

void StageControl::redraw()
{
    const int size = getSizeNeeded();
    bool sizeChanged = false;
    // A new image is made only when the size changes; otherwise the old one is cleared and
    // redrawn, and the bounds stay put.
    if ((!image.isValid() && size != 0) || image.getHeight() != size)
    {
        image = juce::Image (juce::Image::ARGB, size, size, true);
        sizeChanged = true;
    }
    else
    {
        image.clear (image.getBounds());
    }

    // Turns become radians, so 0.25 gives a quarter turn; a non-finite direction draws unturned.
    const auto angle = (float) (getDirectionNormalized() * juce::MathConstants<double>::twoPi);
    const auto centre =
        juce::Point<float> ((float) (int) (image.getWidth() * 0.5), (float) (int) (image.getHeight() * 0.5));
    const auto turn = juce::AffineTransform::rotation (std::isfinite (angle) ? angle : 0.0f)
                          .translated (centre.x, centre.y);
    {
        juce::Graphics g (image);
        draw (g, turn);
    }

    directionControl.path.clear();
    // An equilateral triangle of side 10, its base 12 pixels from the centre and its tip 8.66
    // further.
    directionControl.path.addTriangle (-5.0f, 12.0f, 5.0f, 12.0f, 0.0f, 20.660254f);
    directionControl.path.applyTransform (turn);
    positionControl.path.clear();
    positionControl.path.addEllipse (-7.0f, -7.0f, 14.0f, 14.0f);
    positionControl.path.applyTransform (turn);

    if (sizeChanged)
    {
        setBounds (getX(), getY(), size, size);
        // The size changed about the old top-left, so the position is recomputed to put the centre
        // back on the stage point.
        updatePosition();
    }
    repaint();
}

void StageControl::updatePosition()
{
    const auto p = getPosition();
    if (!std::isfinite (p.x) || !std::isfinite (p.y))
        return;

    const double ppm = canvas.getPixelsPerMetre();
    const juce::Point<int> topLeft (
        (int) (p.x * ppm) + canvas.getCentreLine() - (int) (image.getWidth() * 0.5),
        (int) (-(p.y * ppm)) + canvas.getFrontLine() - (int) (image.getHeight() * 0.5));
    if (topLeft == juce::Component::getPosition())
        return;

    // Moving repaints the canvas where the item was and where it is; the rest of the stage stays.
    setTopLeftPosition (topLeft);
}

void StageControl::zoomFactorChanged()
{
    redraw();
    updatePosition();
}

juce::Point<float> StageControl::screenToStage (juce::Point<int> screenPosition) const
{
    const auto origin = canvas.getScreenPosition();
    return canvas.toStage (screenPosition - origin);
}

void StageControl::positionChanged (juce::Point<int> screenPosition)
{
    const auto p = screenToStage (screenPosition);
    const auto& stage = canvas.getStageDimensions();
    double x = p.x, y = p.y;
    // Clamped to the stage: a stage 16 m wide turns x = 9.3 into 8, and y stays from -depthOffset
    // to depth - depthOffset.
    if (x < -stage.width * 0.5)
        x = -stage.width * 0.5;
    else if (x > stage.width * 0.5)
        x = stage.width * 0.5;
    if (y < -stage.depthOffset)
        y = -stage.depthOffset;
    else if (y > stage.depth - stage.depthOffset)
        y = stage.depth - stage.depthOffset;

    setNewPosition ({(float) x, (float) y, (float) juce::jmin (0.0, stage.height)});
}

void StageControl::directionChanged (juce::Point<int> screenPosition)
{
    const auto pointer = screenToStage (screenPosition);
    const auto p = getPosition();
    // Points from the item to the pointer at height z = 0.
    const Vector3d v{pointer.x - p.x, pointer.y - p.y, -p.z};
    // The height alone gives no direction across the floor.
    if (!hasHorizontalLength (v))
        return;

    setNewDirection (v);
}
