#pragma once

#include <juce_core/juce_core.h>

class ParameterChangeBroadcaster;

/** Receives parameterChanged() whenever a watched identifier is written with notification.
    Called on the writer's thread. */
class ParameterListener
{
public:
    ParameterListener() = default;
    virtual ~ParameterListener();

    virtual void parameterChanged() = 0;

    /** Forgets a broadcaster that no longer reaches this listener (its entry becomes null). */
    void detachBroadcaster (ParameterChangeBroadcaster* broadcaster);

    bool watches (int id) const { return parameterIds.contains (id); }

    juce::Array<int> parameterIds;
    juce::Array<ParameterChangeBroadcaster*> broadcasters;

private:
    JUCE_DECLARE_NON_COPYABLE (ParameterListener)
};

/** Takes the place of a listener removed while a notification walks the list. */
class DummyParameterListener : public ParameterListener
{
public:
    void parameterChanged() override {}
};
