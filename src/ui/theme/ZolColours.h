#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's own colours, fixed for the life of the process. */
namespace ZolColours
{
/** Text of buttons that are not on; the preferences gear. */
inline const juce::Colour buttonTextColour{0xffffffff};
/** Captions the panels paint themselves. */
inline const juce::Colour moduleTextColour{0xffdbdbdb};
/** Slider text boxes and the preset component's texts. */
inline const juce::Colour moduleLabelTextColour{0xffbbbbbb};
/** Pop-up menus (at alpha 0xcc), alert and preferences windows, the preset menu, the colour picker. */
inline const juce::Colour windowBackgroundColour{0xff232425};
inline const juce::Colour windowTextColour{0xffdbdbdb};
/** The accent: gold text of what is on or selected, the pop-up highlight. */
inline const juce::Colour mainColour{0xffffc231};
inline const juce::Colour secondaryColour{0xff919bbe};
inline const juce::Colour windowOutlineColour{0x33ffffff};
/** Labels, pop-up items, unselected file rows, label prefixes. */
inline const juce::Colour labelColour{0xffdddddd};
} // namespace ZolColours
