#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a press ended without a release of the user's: the host took the window away (hid, unmapped
    or moved it) while the button was held, and JUCE's window code ended the press a million pixels up
    and left of the screen's origin (patches/juce_gui_basics). A real release lies on a screen, wherever
    the pointer went. */
inline bool isPressCutShort (const juce::MouseEvent& e)
{
    constexpr int farOutside = -500000;
    const auto p = e.getScreenPosition();
    return p.x < farOutside && p.y < farOutside;
}
