#pragma once

#include "ui/theme/ZolFont.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the skinned buttons share: the skins' face and text areas, the veil and the text. */
namespace ZolButtonPainting
{
/** The face inside a 29-pixel skin's frame, and where its text goes (2 pixels lower). */
inline const juce::Rectangle<int> face{3, 3, 21, 21}, textArea{3, 5, 21, 21};
/** The same for the 70-pixel skin. */
inline const juce::Rectangle<int> largeFace{3, 3, 63, 21}, largeTextArea{3, 5, 63, 21};

inline void veil (juce::Graphics& g, juce::Rectangle<int> area, juce::Colour colour, int alpha)
{
    g.setColour (colour.withAlpha ((juce::uint8) alpha));
    g.fillRect (area);
}

inline void drawText (juce::Graphics& g, const juce::Button& button, juce::Rectangle<int> area,
                      juce::Colour colour)
{
    constexpr float height = 16.0f;
    g.setColour (colour);
    g.setFont (ZolFont::withHeight (height));
    g.drawText (button.getButtonText(), area, juce::Justification::centred, false);
}

/** Grey when the button or a parent is disabled, gold when on, else white. */
juce::Colour textColour (const juce::Button& button);
} // namespace ZolButtonPainting
