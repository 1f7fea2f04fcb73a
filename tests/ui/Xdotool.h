#pragma once

#include "FaultLimit.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Runs xdotool with the arguments on the private X server, to its end. It dispatches no message: what
    it did waits in the window's queue until the test dispatches. True when it ran and succeeded. */
inline bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;
    if (!process.start (command))
        return false;
    // Only a hung xdotool takes this long (counted by FaultLimit, its own threads with the test's).
    return comesWithin (std::chrono::minutes (1),
                        [&] (int stepMs) { return process.waitForProcessToFinish (stepMs); })
           && process.getExitCode() == 0;
}

/** The X window of a component's top-level window, as xdotool's --window takes it; empty without one. */
inline juce::String xWindowOf (juce::Component& component)
{
    auto* peer = component.getTopLevelComponent()->getPeer();
    return peer != nullptr ? juce::String ((juce::pointer_sized_int) peer->getNativeHandle())
                           : juce::String();
}
