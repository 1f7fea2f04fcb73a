/*
 * Paints the solo switch as a 29-pixel square: the pressed skin while held or on, an amber veil in
 * both states, gold text when on, and a white veil when hovered.
 */
#include "ui/widgets/ZolSoloButton.h"
#include "ui/theme/ZolButtonPainting.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolImages.h"

ZolSoloButton::ZolSoloButton() : ZolButtonBase()
{
    setSize (29, 29);
}

void ZolSoloButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    using namespace ZolButtonPainting;
    const bool on = getToggleState();
    // On counts as held, so the switch keeps its pressed look after release.
    g.drawImageAt (isButtonDown || on ? ZolImages::buttonPressedImage : ZolImages::buttonImage, 0, 0);
    veil (g, face, juce::Colour (0xffc28a12), on ? 0x30 : 0x1e);
    drawText (g, *this, textArea, on ? ZolColours::mainColour : ZolColours::buttonTextColour);
    if (isMouseOverButton)
        veil (g, face, juce::Colours::white, 0x19);
}
