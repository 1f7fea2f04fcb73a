/*
 * Paints the triangular turn handle in its owner's colour and selection state, and passes each
 * drag and double click to the owner, which does all of the turning.
 */
#include "ui/stage/DirectionControl.h"

#include "ui/stage/PositionControl.h"

void DirectionControl::paint (juce::Graphics& g)
{
    const auto colour = listener->getDirectionControlColour();
    g.setColour (colour);
    g.fillPath (path);
    g.setColour (PositionControl::brightened (colour, listener->getIsSelected()));
    g.strokePath (path, juce::PathStrokeType (1.0f));

    if (isMouseOverOrDragging())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.fillPath (path);
    }
}

void DirectionControl::mouseDrag (const juce::MouseEvent& e)
{
    // The owner gets the pointer in screen coordinates rather than the handle's own, and works out
    // the angle from that.
    listener->directionChanged (e.getScreenPosition());
}

void DirectionControl::mouseDoubleClick (const juce::MouseEvent&)
{
    listener->resetDirection();
}
