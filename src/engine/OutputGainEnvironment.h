#pragma once

#include "framework/PluginParameters.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** What the output gain needs from the process-wide processor: the solo mode with its change messages,
    and the parameter sets of the instance groups. */
class OutputGainEnvironment
{
public:
    OutputGainEnvironment() { current().store (this); }
    virtual ~OutputGainEnvironment()
    {
        auto* self = this;
        current().compare_exchange_strong (self, nullptr);
    }

    /** The last instance's chain goes after the process-wide processor: a stage may only detach from
        an environment that still exists. */
    static bool isAlive (const OutputGainEnvironment* environment) noexcept
    {
        return environment != nullptr && current().load() == environment;
    }

    /** True while any instance of the process is soloed. */
    virtual bool isSoloActive() const = 0;

    /** Sends a change message (message thread) after every change of the solo mode. */
    virtual juce::ChangeBroadcaster& getSoloBroadcaster() = 0;

    /** Message thread, or a thread holding it: takes a pending solo change now and tells every listener
        of the solo mode before returning (after a state restore, a render may start at once). */
    virtual void bringSoloModeUpToDate() = 0;

    /** The parameter set of group 1 to 8; null for any other number. */
    virtual PluginParameters* getGroupParameters (int group) = 0;

private:
    static std::atomic<OutputGainEnvironment*>& current() noexcept
    {
        static std::atomic<OutputGainEnvironment*> instance{nullptr};
        return instance;
    }
};
