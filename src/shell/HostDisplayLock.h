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

/** Holds a processor's host display lock, where it has one, while a wrapper's listener joins or leaves
    the processor's list: updateHostDisplay() counts the listeners without the list's lock and calls
    each without any lock. A processor without the lock is left as JUCE has it. */
class ScopedHostDisplayLock
{
public:
    template <typename Processor>
    explicit ScopedHostDisplayLock (Processor& processor)
        : held (lockOf (dynamic_cast<HostDisplayLock*> (&processor)))
    {
    }

private:
    juce::CriticalSection& lockOf (HostDisplayLock* displayLock) noexcept
    {
        return displayLock != nullptr ? displayLock->getHostDisplayLock() : unlocked;
    }

    juce::CriticalSection unlocked;
    const juce::ScopedLock held;
};
