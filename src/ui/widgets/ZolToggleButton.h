#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small round switch with a lamp; it never shows its text. Message thread. */
class ZolToggleButton : public juce::Button
{
public:
    ZolToggleButton();
    ~ZolToggleButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolToggleButton)
};
