/*
 * Paints the mute switch as a 29-pixel square: the pressed skin while held or on, a red veil in
 * both states, red text when on, and a white veil when hovered.
 */
#include "ui/widgets/ZolMuteButton.h"
#include "ui/theme/ZolButtonPainting.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolImages.h"

ZolMuteButton::ZolMuteButton() : ZolButtonBase()
{
    setSize (29, 29);
}

void ZolMuteButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    using namespace ZolButtonPainting;
    const bool on = getToggleState();
    // On counts as held, so the switch keeps its pressed look after release.
    g.drawImageAt (isButtonDown || on ? ZolImages::buttonPressedImage : ZolImages::buttonImage, 0, 0);
    veil (g, face, juce::Colours::red, on ? 0x25 : 0x17);
    drawText (g, *this, textArea, on ? juce::Colour (0xffed1c24) : ZolColours::buttonTextColour);
    if (isMouseOverButton)
        veil (g, face, juce::Colours::white, 0x19);
}
