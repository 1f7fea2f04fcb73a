#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** A small round switch with a lamp; it never shows its text. Message thread. */
class ZolToggleButton : public ZolButtonBase
{
public:
    ZolToggleButton();
    ~ZolToggleButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolToggleButton)
};
