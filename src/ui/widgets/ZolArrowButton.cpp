/*
 * Builds a unit triangle once, turned by the given angle, and on each paint scales a copy into an
 * 8-pixel square over a white veil whose strength follows the button's press and hover state.
 */
#include "ui/widgets/ZolArrowButton.h"

ZolArrowButton::ZolArrowButton (float rotation) : ZolButtonBase()
{
    shape.addTriangle (0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 1.0f);
    shape.applyTransform (juce::AffineTransform::rotation (rotation));
}

void ZolArrowButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    // Held (0x4c) wins over hovered (0x33), which wins over idle (0x19).
    const int alpha = isButtonDown ? 0x4c : (isMouseOverButton ? 0x33 : 0x19);
    g.fillAll (juce::Colours::white.withAlpha ((juce::uint8) alpha));

    constexpr float side = 8.0f;
    auto arrow = shape;
    // Integer halving centres the square: a 14 x 22 button puts the 8 x 8 arrow at (3, 7),
    // stretched to fit because proportions are not kept.
    arrow.scaleToFit ((float) ((getWidth() - 8) / 2), (float) ((getHeight() - 8) / 2), side, side, false);
    g.setColour (juce::Colours::white);
    g.fillPath (arrow);
}
