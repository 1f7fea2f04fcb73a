#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a press's release is over the component that heard it. A release elsewhere is no click, and
    neither is a press the window's going cut short: JUCE ends that one with a release far outside. */
inline bool releasedOver (const juce::MouseEvent& e)
{
    return e.eventComponent != nullptr && e.eventComponent->getLocalBounds().toFloat().contains (e.position);
}
