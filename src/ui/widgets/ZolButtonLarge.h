#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** The wide push button of dialogs and the header: one skin, a stronger veil while held, gold when on.
 * Message thread. */
class ZolButtonLarge : public ZolButtonBase
{
public:
    ZolButtonLarge();
    ~ZolButtonLarge() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolButtonLarge)
};
