#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** The mute switch: stays pressed while on, always tinted red, red text when on. Message thread. */
class ZolMuteButton : public ZolButtonBase
{
public:
    ZolMuteButton();
    ~ZolMuteButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolMuteButton)
};
