#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** A measured value published by a chain stage on the audio thread and polled by editor parts.

    The writer publishes only while the broadcaster is active (some listener with its meter identifier
    is connected), writes its values first and raises the new-data flag last; a reader takes the
    values after seeing the flag and clears it. */
class MeteringBroadcaster
{
public:
    explicit MeteringBroadcaster (const juce::String& id) : meterId (id) {}
    virtual ~MeteringBroadcaster() = default;

    const juce::String& getMeterId() const noexcept { return meterId; }

    /** Audio thread: whether anybody reads this meter. */
    bool isActive() const noexcept { return active.load (std::memory_order_acquire); }

    /** Message thread (the metering manager). */
    void setActive (bool shouldBeActive) noexcept
    {
        active.store (shouldBeActive, std::memory_order_release);
    }

    /** 1 after the writer published, 0 after a reader took the values. */
    std::atomic<int> newData{0};

private:
    const juce::String meterId;
    std::atomic<bool> active{false};

    JUCE_DECLARE_NON_COPYABLE (MeteringBroadcaster)
};
