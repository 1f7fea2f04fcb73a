#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** A bypass switch: the square skin with a lit or unlit symbol; it never shows its text. Message thread. */
class ZolOnOffButton : public ZolButtonBase
{
public:
    ZolOnOffButton();
    ~ZolOnOffButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolOnOffButton)
};
