/*
 * Paints the 70 x 29 button from one skin with veils stacked in order: press or hover first, then
 * a main-colour veil when toggled on, then the text.
 */
#include "ui/widgets/ZolButtonLarge.h"
#include "ui/theme/ZolButtonPainting.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolImages.h"

ZolButtonLarge::ZolButtonLarge() : ZolButtonBase()
{
    setSize (70, 29);
}

void ZolButtonLarge::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    using namespace ZolButtonPainting;
    g.drawImageAt (ZolImages::buttonLargeImage, 0, 0);
    // Press (0x33) takes the place of hover (0x19), but the 0x7f toggle veil is laid over either
    // one rather than replacing it.
    if (isButtonDown)
        veil (g, largeFace, juce::Colours::white, 0x33);
    else if (isMouseOverButton)
        veil (g, largeFace, juce::Colours::white, 0x19);
    if (getToggleState())
        veil (g, largeFace, ZolColours::mainColour, 0x7f);
    if (getButtonText().isNotEmpty())
        drawText (g, *this, largeTextArea, textColour (*this));
}
