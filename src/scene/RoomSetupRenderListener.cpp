#include "scene/RoomSetupRenderListener.h"

#include "scene/RoomRenderPipeline.h"

RoomSetupRenderListener::RoomSetupRenderListener()
{
    startTimer (periodMs);
}

RoomSetupRenderListener::~RoomSetupRenderListener()
{
    stopTimer();
    if (auto* p = pipeline.load())
        p->removeListener (this);
}

void RoomSetupRenderListener::timerCallback()
{
    std::atomic_thread_fence (std::memory_order_seq_cst);
    if (busy.load() != 0)
        return;

    // Compare-and-swap, so that a render between the check and the reset is not lost.
    juce::int32 expected = 1;
    if (newFrame.compare_exchange_strong (expected, 0))
        handleNewRenderFrame();
}
