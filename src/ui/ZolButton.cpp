/*
 * Draws a fixed-size button from the shared skin images, pressed or normal, and adds a hover veil
 * and its text.
 */
#include "ui/ZolButton.h"
#include "ui/ZolButtonPainting.h"
#include "ui/ZolColours.h"
#include "ui/ZolImages.h"

ZolButton::ZolButton() : juce::Button ({})
{
    setSize (29, 29);
}

void ZolButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    using namespace ZolButtonPainting;
    g.drawImageAt (isButtonDown ? ZolImages::buttonPressedImage : ZolImages::buttonImage, 0, 0);
    // On hover the face is lightened by translucent white laid over the image.
    if (isMouseOverButton)
        veil (g, face, juce::Colours::white, 0x19);
    // Text is drawn only when the button has some.
    if (getButtonText().isNotEmpty())
        drawText (g, *this, textArea, textColour (*this));
}
