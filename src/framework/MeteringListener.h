#pragma once

#include <juce_core/juce_core.h>

class MeteringBroadcaster;
class MeteringManager;

/** An editor part that reads one meter. Its owner connects it through the set's MeteringManager,
    which links it to the broadcaster of the same meter identifier; message thread. */
class MeteringListener
{
public:
    explicit MeteringListener (const juce::String& id) : meterId (id) {}

    /** Disconnects from the manager when connected. */
    virtual ~MeteringListener();

    const juce::String& getMeterId() const noexcept { return meterId; }
    MeteringManager* getManager() const noexcept { return manager; }

    /** The linked broadcaster; null while unconnected or after its chain has gone. */
    MeteringBroadcaster* getBroadcaster() const noexcept { return broadcaster; }

private:
    friend class MeteringManager;

    const juce::String meterId;
    MeteringManager* manager = nullptr;
    MeteringBroadcaster* broadcaster = nullptr;

    JUCE_DECLARE_NON_COPYABLE (MeteringListener)
};
