#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What every button of the editor is built on: a button that takes no keyboard focus. A focused
    button clicks on Return, and a click elsewhere in its panel would hand it the focus; no button of
    the editor has a key job, so none ever holds it. Message thread. */
class ZolButtonBase : public juce::Button
{
protected:
    ZolButtonBase() : juce::Button ({}) { setWantsKeyboardFocus (false); }
};
