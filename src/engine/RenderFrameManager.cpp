/*
 * Takes the newest pending frame under the setup lock and hands it to the listener. A structural
 * frame is installed only once the stage is silent, and the stage is then brought back. Any other
 * frame is handed over at once, or dropped when it renders as the installed one. next keeps a
 * frame waiting for silence across ticks, and tickCount counts those ticks.
 */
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
    if (!takeNewestFrame())
        return;

    if (listener.needsBypassFor (next.get(), current.get()))
    {
        // Forcing starts on the third tick: ticks one and two request the fade and raise tickCount
        // to 2.
        if (tickCount >= ticksBeforeForcedSilence)
            listener.tryToForceBypass();

        if (!listener.isBypassed())
        {
            listener.setBypassed (true);
            ++tickCount;
            return;
        }
        installStructuralChange (true);
        return;
    }

    handOverUnchangedStructure();
}

void RenderFrameManager::handOverNow()
{
    const juce::ScopedLock sl (setupLock);
    if (!takeNewestFrame())
        return;

    if (listener.needsBypassFor (next.get(), current.get()))
        installStructuralChange (listener.silenceNow());
    else
        handOverUnchangedStructure();
}

bool RenderFrameManager::takeNewestFrame()
{
    // A newer frame replaces one still waiting for silence; the comparison is always made against the
    // installed frame.
    if (auto taken = frameSource.takePendingFrame())
        next = std::move (taken);
    return next != nullptr;
}

void RenderFrameManager::installStructuralChange (bool fadeIn)
{
    listener.initializeRenderSetup (*next);
    current = std::move (next);
    tickCount = 0;
    listener.resumeNow (fadeIn);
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
