/*
 * Paints the bypass switch as a 29-pixel square: the skin follows only the press, the lit or unlit
 * symbol follows the toggle state, and hovering adds a white veil.
 */
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/theme/ZolButtonPainting.h"
#include "ui/theme/ZolImages.h"

ZolOnOffButton::ZolOnOffButton() : ZolButtonBase()
{
    setSize (29, 29);
}

void ZolOnOffButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    using namespace ZolButtonPainting;
    g.drawImageAt (isButtonDown ? ZolImages::buttonPressedImage : ZolImages::buttonImage, 0, 0);
    g.drawImageAt (getToggleState() ? ZolImages::onImage : ZolImages::offImage, 0, 0);
    if (isMouseOverButton)
        veil (g, face, juce::Colours::white, 0x19);
}
