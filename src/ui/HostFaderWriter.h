#pragma once

#include "framework/PluginParameters.h"

/** Writes a fader's moves to one host parameter of a fixed instance set the way a host records them:
    everything between a drag's start and end (a double-click and a typed value, which the slider also
    brackets as a drag) is one change gesture, and a move made outside a drag gets a gesture of its own,
    so that the host never sees a write without one. Message thread. */
class HostFaderWriter
{
public:
    HostFaderWriter (PluginParameters& set, const Parameter& descriptor);

    /** Ends a gesture still open, so that the host never waits for an end that cannot come. */
    ~HostFaderWriter();

    void dragStarted();
    void dragEnded();

    /** The fader's plain value (dB) through the host. */
    void write (double value);

    bool isDragging() const noexcept { return dragging; }

private:
    PluginParameters& parameters;
    const Parameter& descriptor;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE (HostFaderWriter)
};
