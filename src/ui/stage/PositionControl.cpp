/*
 * Paints the round move handle, adding a darker, slightly larger shadow when the item is selected.
 * Each drag goes to the owner in screen coordinates, and auto-repeat keeps the drags coming while
 * the button is held.
 */
#include "ui/stage/PositionControl.h"

juce::Colour PositionControl::brightened (juce::Colour colour, bool selected)
{
    // Each channel keeps fraction f of its distance from white. A channel of 54 becomes 111 when
    // unselected and 177 when selected; alpha is kept.
    const float f = selected ? 0.3846154f : 0.71428573f;
    auto lift = [f] (juce::uint8 c) { return (juce::uint8) (int) (255.0f - (float) (255 - c) * f); };
    return juce::Colour (lift (colour.getRed()), lift (colour.getGreen()), lift (colour.getBlue()),
                         colour.getAlpha());
}

void PositionControl::paint (juce::Graphics& g)
{
    const auto colour = listener->getPositionControlColour();
    const bool selected = listener->getIsSelected();

    if (selected)
    {
        const auto bounds = path.getBounds().expanded (2.0f);
        juce::Path shadow (path);
        // The copy is stretched to bounds 2 pixels larger on every side, so after the circle is
        // drawn over it, it shows only as a rim.
        shadow.scaleToFit (bounds.getX(), bounds.getY(), juce::jmax (0.0f, bounds.getWidth()),
                           juce::jmax (0.0f, bounds.getHeight()), false);
        auto darken = [] (juce::uint8 c) { return (juce::uint8) (int) ((float) c * 0.6666667f); };
        g.setColour (juce::Colour (darken (colour.getRed()), darken (colour.getGreen()),
                                   darken (colour.getBlue()), (juce::uint8) 0xb3));
        g.fillPath (shadow);
    }

    g.setColour (colour);
    g.fillPath (path);
    g.setColour (brightened (colour, selected));
    g.strokePath (path, juce::PathStrokeType (1.5f));

    if (isMouseOverOrDragging())
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x66));
        g.fillPath (path);
    }
}

void PositionControl::mouseDrag (const juce::MouseEvent& e)
{
    // Starts the repeat from the first drag event.
    juce::Desktop::getInstance().beginDragAutoRepeat (autoRepeatMs);
    listener->positionChanged (e.getScreenPosition());
}
