#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** The solo switch: stays pressed while on, always tinted amber, gold text when on. Message thread. */
class ZolSoloButton : public ZolButtonBase
{
public:
    ZolSoloButton();
    ~ZolSoloButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolSoloButton)
};
