/*
 * Paints a 16-pixel round switch from its on or off image, with a white dot when hovered or
 * pressed, brighter while held.
 */
#include "ui/widgets/ZolToggleButton.h"
#include "ui/theme/ZolImages.h"

ZolToggleButton::ZolToggleButton() : ZolButtonBase()
{
    setSize (16, 16);
}

void ZolToggleButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    g.drawImageAt (getToggleState() ? ZolImages::toggleButtonOn : ZolImages::toggleButtonOff, 0, 0);
    if (isButtonDown || isMouseOverButton)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (isButtonDown ? 0x66 : 0x33)));
        // The 7-pixel dot is centred in the 16-pixel square: 4.5 + 3.5 = 8.
        g.fillEllipse (4.5f, 4.5f, 7.0f, 7.0f);
    }
}
