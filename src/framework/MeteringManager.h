#pragma once

#include "framework/MeteringBroadcaster.h"
#include "framework/MeteringListener.h"

/** Links the meters of one parameter set to the editor parts that read them. Broadcasters are added by
    the instance chain while it is built and removed when it goes; listeners connect and disconnect on
    the message thread. The arrays have no lock of their own: both sides change them on the message
    thread or under the message thread lock (see ScopedMessageThreadLock). Nothing is owned. */
class MeteringManager
{
public:
    MeteringManager() = default;

    /** Leaves every listener still connected unconnected, so none reaches a deleted manager. */
    ~MeteringManager();

    void addBroadcaster (MeteringBroadcaster* broadcaster);

    /** Removes the broadcaster and unlinks its listeners, which then read as having no new data. */
    void removeBroadcaster (MeteringBroadcaster* broadcaster);

    /** Links the listener to the first broadcaster of its meter identifier and activates that
        broadcaster; without one the listener stays unconnected. A listener connected elsewhere is
        disconnected first. */
    void connectListener (MeteringListener* listener);

    /** Removes the listener; its broadcaster goes inactive when no other listener is linked to it. */
    void disconnectListener (MeteringListener* listener);

    int getNumListeners() const noexcept { return listeners.size(); }

private:
    juce::Array<MeteringBroadcaster*> broadcasters;
    juce::Array<MeteringListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (MeteringManager)
};
