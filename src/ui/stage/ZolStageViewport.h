#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The stage panel's viewport: no scroll bars, and no scrolling of its own, so that the mouse wheel
    reaches the panel, which zooms with it. Message thread. */
class ZolStageViewport : public juce::Viewport, public juce::ChangeBroadcaster
{
public:
    ZolStageViewport() : juce::Viewport ("ZolStageViewport")
    {
        setScrollBarsShown (false, false, false, false);
        // Its arrow keys would pan the stage: the keys belong to the list.
        setWantsKeyboardFocus (false);
    }

    void visibleAreaChanged (const juce::Rectangle<int>&) override {}
};
