#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vertical level fader of the signal modules: its parameter's range (dB) in tenths, with the
    unity point high up the track (the parameter's skew), a value typed or read in the text box below,
    and a double-click back to the parameter's default. The range, skew and default come with the
    fader's attachment. */
namespace ModuleFader
{
constexpr double stepDb = 0.1;
constexpr int textBoxWidth = 46, textBoxHeight = 20, width = 46, height = 169, top = 28;

inline void setUp (juce::Slider& fader)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setTextValueSuffix ("db");
    fader.setNumDecimalPlacesToDisplay (1);
    // A drag moves the value from where it was, not to where the mouse went down.
    fader.setSliderSnapsToMousePosition (false);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
}
} // namespace ModuleFader
