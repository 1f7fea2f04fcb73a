#pragma once

#include "engine/RenderListener.h"
#include "engine/SoundSourceRenderBuffer.h"

#include <juce_events/juce_events.h>

#include <memory>

class SoundSourceManager;

/** Hands an instance's render frames to its room simulator every 250 ms on the message thread: a frame
    of unchanged structure at once, any other after a fade to silence, rebuilding the stages while
    silent. Frames are created and deleted on the message thread only; the audio thread never sees one. */
class RenderFrameManager : public juce::Timer
{
public:
    static constexpr int periodMs = 250;
    /** Ticks a structural frame waits for the audio thread's fade before silence is forced. */
    static constexpr int ticksBeforeForcedSilence = 2;

    /** setupLock is held for each tick, so that a re-initialisation of the stages on another thread
        never runs in the middle of a hand-over. */
    RenderFrameManager (SoundSourceManager& frameSource, RenderListener& listener,
                        juce::CriticalSection& setupLock);
    ~RenderFrameManager() override;

    /** Message thread. */
    void timerCallback() override;

    /** Message thread, or a host thread holding it: hands the pending frame over before returning, so
        that the next block renders it whatever the timers do. A structural frame silences the stage
        first (see RenderListener::silenceNow). */
    void handOverNow();

    const SoundSourceRenderBuffer* getCurrentFrame() const noexcept { return current.get(); }
    const SoundSourceRenderBuffer* getNextFrame() const noexcept { return next.get(); }
    int getTickCount() const noexcept { return tickCount; }

private:
    /** Takes a pending frame in place of one still waiting; true when one waits. */
    bool takeNewestFrame();

    /** With the stage silent: rebuilds it for the waiting frame, installs it and brings the stage back. */
    void installStructuralChange (bool fadeIn);

    /** A frame equal to the installed one is dropped instead of handed over. */
    void handOverUnchangedStructure();

    SoundSourceManager& frameSource;
    std::unique_ptr<SoundSourceRenderBuffer> current;
    std::unique_ptr<SoundSourceRenderBuffer> next;
    RenderListener& listener;
    juce::CriticalSection& setupLock;
    int tickCount = 0;

    JUCE_DECLARE_NON_COPYABLE (RenderFrameManager)
};
