#pragma once

#include <juce_core/juce_core.h>

/** A processor whose changes for the host display (updateHostDisplay) are told under one lock of its
    own, from taking a listener off the processor's list to the end of its call. A wrapper's listener
    takes the lock while it leaves that list, so that a change another thread already took it for ends
    first and a later one no longer finds it; the host may then free the listener at once. Held on the
    message thread or a host thread, never on the audio thread. */
class HostDisplayLock
{
public:
    virtual ~HostDisplayLock() = default;

    virtual juce::CriticalSection& getHostDisplayLock() noexcept = 0;
};
