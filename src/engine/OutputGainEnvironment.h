#pragma once

#include "framework/PluginParameters.h"

#include <juce_events/juce_events.h>

/** What the output gain needs from the process-wide processor: the solo mode with its change messages,
    and the parameter sets of the instance groups. */
class OutputGainEnvironment
{
public:
    virtual ~OutputGainEnvironment() = default;

    /** True while any instance of the process is soloed. */
    virtual bool isSoloActive() const = 0;

    /** Sends a change message (message thread) after every change of the solo mode. */
    virtual juce::ChangeBroadcaster& getSoloBroadcaster() = 0;

    /** The parameter set of group 1 to 8; null for any other number. */
    virtual PluginParameters* getGroupParameters (int group) = 0;
};
