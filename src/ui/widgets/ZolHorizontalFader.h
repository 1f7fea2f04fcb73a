#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal fader with its editable text box below the track, drawn by the look and feel. The owner
    sets range, value, skew and text. Message thread. */
class ZolHorizontalFader : public juce::Slider
{
public:
    ZolHorizontalFader();
    ~ZolHorizontalFader() override = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolHorizontalFader)
};
