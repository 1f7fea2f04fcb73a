/*
 * Draws the 29-pixel button from a fixed skin, swapped for the pressed image while held, with a
 * faint white veil on hover and the button text on top when there is any.
 */
#include "ui/widgets/ZolButton.h"
#include "ui/theme/ZolButtonPainting.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolImages.h"

ZolButton::ZolButton() : ZolButtonBase()
{
    setSize (29, 29);
}

void ZolButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    using namespace ZolButtonPainting;
    g.drawImageAt (isButtonDown ? ZolImages::buttonPressedImage : ZolImages::buttonImage, 0, 0);
    if (isMouseOverButton)
        veil (g, face, juce::Colours::white, 0x19);
    if (getButtonText().isNotEmpty())
        drawText (g, *this, textArea, textColour (*this));
}
