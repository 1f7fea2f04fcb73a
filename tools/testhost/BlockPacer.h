#pragma once

#include <chrono>
#include <thread>

namespace testhost
{
/** Paces a render thread's blocks to the wall clock, as a host's audio callback comes. */
class BlockPacer
{
public:
    BlockPacer (int blockSize, double sampleRate)
        : blockDuration (std::chrono::duration_cast<Clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate)))
    {
    }

    /** Sleeps until the next block is due. */
    void waitForNextBlock()
    {
        next += blockDuration;
        const auto now = Clock::now();
        if (next < now)
            next = now; // late: carry on from here rather than render a burst
        else
            std::this_thread::sleep_until (next);
    }

private:
    using Clock = std::chrono::steady_clock;
    const Clock::duration blockDuration;
    Clock::time_point next = Clock::now();
};
} // namespace testhost
