#pragma once

#include "dsp/SmoothValue.h"

#include <atomic>

/** Hands a ramp target from the message thread to the audio thread, which alone steps the ramp.

    A target written while the audio thread steps the ramp could otherwise be lost half-way (a fade
    that ends at once is a click). The writer only publishes the value; the audio thread applies it with
    SmoothValue::setTarget at the start of its next block, so a new target may take effect one block
    late but is never lost: the last value published is always applied. */
class RampTarget
{
public:
    /** Any thread but the audio thread. */
    void set (float value) noexcept
    {
        pendingValue.store (value, std::memory_order_relaxed);
        pending.store (true, std::memory_order_release);
    }

    /** Audio thread (or with processing suspended): true when a value was waiting; it is then in value. */
    bool take (float& value) noexcept
    {
        if (!pending.load (std::memory_order_relaxed))
            return false;
        if (!pending.exchange (false, std::memory_order_acquire))
            return false;
        value = pendingValue.load (std::memory_order_relaxed);
        return true;
    }

    /** Audio thread: applies a waiting value to the ramp. */
    void applyTo (SmoothValue& ramp) noexcept
    {
        float value;
        if (take (value))
            ramp.setTarget (value);
    }

private:
    std::atomic<float> pendingValue{0.0f};
    std::atomic<bool> pending{false};
};
