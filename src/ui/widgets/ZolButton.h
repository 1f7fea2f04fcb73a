#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's square push button: the skin, pressed while held, with a gold text when on. Message thread.
 */
class ZolButton : public juce::Button
{
public:
    ZolButton();
    ~ZolButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolButton)
};
