#pragma once

#include "ui/widgets/ZolButtonBase.h"

/** The editor's square push button: the skin, pressed while held, with a gold text when on. Message thread.
 */
class ZolButton : public ZolButtonBase
{
public:
    ZolButton();
    ~ZolButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolButton)
};
