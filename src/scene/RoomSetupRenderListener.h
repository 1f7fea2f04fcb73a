#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

struct RoomSetupRenderBuffer;
class RoomRenderPipeline;

/** Base of everything that is told of a group's new scenes. Its own 250 ms timer takes a pending scene
    at most once per period, and never while the subclass is still building from the last one. */
class RoomSetupRenderListener : public juce::Timer
{
public:
    static constexpr int periodMs = 250;

    RoomSetupRenderListener();

    /** Detaches from a pipeline that still lists this listener. */
    ~RoomSetupRenderListener() override;

    /** Message thread. */
    void timerCallback() override;

    /** Message thread, when a new scene waits in the buffer and the listener is not busy. */
    virtual void handleNewRenderFrame() = 0;

    /** The buffer of the pipeline this listener was last added to; null before that and after that
        pipeline has gone. Read it only under the buffer's read lock. */
    RoomSetupRenderBuffer* getBuffer() const noexcept { return buffer.load(); }

    /** 1 when a new scene waits to be taken. */
    std::atomic<juce::int32> newFrame{0};
    /** Set by the subclass while it builds from the buffer. */
    std::atomic<juce::int32> busy{0};

private:
    friend class RoomRenderPipeline;

    std::atomic<RoomSetupRenderBuffer*> buffer{nullptr};
    std::atomic<RoomRenderPipeline*> pipeline{nullptr};

    JUCE_DECLARE_NON_COPYABLE (RoomSetupRenderListener)
};
