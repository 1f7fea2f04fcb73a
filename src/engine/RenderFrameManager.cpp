#include "engine/RenderFrameManager.h"

#include "engine/SoundSourceManager.h"

RenderFrameManager::RenderFrameManager (SoundSourceManager& source, RenderListener& l,
                                        juce::CriticalSection& lock)
    : frameSource (source), listener (l), setupLock (lock)
{
    startTimer (periodMs);
}

RenderFrameManager::~RenderFrameManager()
{
    stopTimer();
}

void RenderFrameManager::timerCallback()
{
    const juce::ScopedLock sl (setupLock);

    // A newer frame replaces one still waiting for silence; the comparison is always made against the
    // installed frame.
    if (auto taken = frameSource.takePendingFrame())
        next = std::move (taken);

    if (next == nullptr)
        return;

    if (listener.needsBypassFor (next.get(), current.get()))
    {
        if (tickCount >= ticksBeforeForcedSilence)
            listener.tryToForceBypass();

        if (!listener.isBypassed())
        {
            listener.setBypassed (true);
            ++tickCount;
            return;
        }
        listener.initializeRenderSetup (*next);
    }
    else
    {
        handOverUnchangedStructure();
        return;
    }

    current = std::move (next);
    tickCount = 0;
    listener.setBypassed (false);
}

void RenderFrameManager::handOverNow()
{
    const juce::ScopedLock sl (setupLock);

    if (auto taken = frameSource.takePendingFrame())
        next = std::move (taken);

    if (next == nullptr)
        return;

    if (listener.needsBypassFor (next.get(), current.get()))
    {
        const bool wasHeard = listener.silenceNow();
        listener.initializeRenderSetup (*next);
        current = std::move (next);
        tickCount = 0;
        listener.resumeNow (wasHeard);
        return;
    }

    handOverUnchangedStructure();
}

void RenderFrameManager::handOverUnchangedStructure()
{
    if (current != nullptr && next->rendersAs (*current))
        next.reset();
    else
    {
        listener.handleNewRenderFrame (*next);
        current = std::move (next);
    }
    tickCount = 0;
    listener.setBypassed (false);
}
