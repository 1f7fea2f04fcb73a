#pragma once

#include <juce_core/juce_core.h>

class ParameterChangeBroadcaster;

/** Receives parameterChanged() whenever a watched identifier is written with notification.
    Called on the writer's thread. */
class ParameterListener
{
public:
    ParameterListener() = default;
    /** Leaves every broadcaster it is still attached to. */
    virtual ~ParameterListener();

    virtual void parameterChanged() = 0;

    bool watches (int id) const { return parameterIds.contains (id); }

    /** How many broadcasters reach it (one watched twice counts twice). */
    int getNumAttachments() const noexcept { return broadcasters.size(); }

protected:
    /** Watches one more identifier (once, however often it is named). */
    void watch (int id) { parameterIds.addIfNotAlreadyThere (id); }

private:
    // The broadcaster keeps the list of the broadcasters a listener is attached to, under its own lock.
    friend class ParameterChangeBroadcaster;
    void attachBroadcaster (ParameterChangeBroadcaster* broadcaster) { broadcasters.add (broadcaster); }
    /** Forgets one attachment to a broadcaster that no longer reaches this listener. */
    void detachBroadcaster (ParameterChangeBroadcaster* broadcaster);

    juce::Array<int> parameterIds;
    juce::Array<ParameterChangeBroadcaster*> broadcasters;

    JUCE_DECLARE_NON_COPYABLE (ParameterListener)
};

/** Takes the place of a listener removed while a notification walks the list. */
class DummyParameterListener : public ParameterListener
{
public:
    void parameterChanged() override {}
};
