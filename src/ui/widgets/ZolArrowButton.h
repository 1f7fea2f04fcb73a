#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** The gallery's step button: a small white triangle on a veil that brightens under the mouse. */
class ZolArrowButton : public ZolButtonBase
{
public:
    /** The triangle points down, turned by the angle (radians). */
    explicit ZolArrowButton (float rotation);

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    juce::Path shape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolArrowButton)
};
