#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vertical level fader of the signal modules: -100 to +12 dB in tenths, the unity point high up
    the track, a value typed or read in the text box below, and a double-click back to unity. */
namespace ModuleFader
{
constexpr double minimumDb = -100.0, maximumDb = 12.0, stepDb = 0.1, skew = 2.2, unityDb = 0.0;
constexpr int textBoxWidth = 46, textBoxHeight = 20, width = 46, height = 169, top = 28;

inline void setUp (juce::Slider& fader, juce::Slider::Listener& listener)
{
    fader.setSliderStyle (juce::Slider::LinearVertical);
    fader.setRange (minimumDb, maximumDb, stepDb);
    fader.setSkewFactor (skew, false);
    fader.setTextValueSuffix ("db");
    fader.setNumDecimalPlacesToDisplay (1);
    // A drag moves the value from where it was, not to where the mouse went down.
    fader.setSliderSnapsToMousePosition (false);
    fader.setDoubleClickReturnValue (true, unityDb);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    fader.addListener (&listener);
}
} // namespace ModuleFader
