#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A bypass switch: the square skin with a lit or unlit symbol; it never shows its text. Message thread. */
class ZolOnOffButton : public juce::Button
{
public:
    ZolOnOffButton();
    ~ZolOnOffButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolOnOffButton)
};
