/*
 * Drives one group's scene rendering. A timer polls the room and microphone managers, renders
 * whatever changed under the buffer's write lock, and then raises newFrame on every listener.
 * Listeners get pointers to the buffer and the pipeline; the destructor clears both, so no
 * listener keeps them once the pipeline is gone.
 */
#include "scene/RoomRenderPipeline.h"

RoomRenderPipeline::RoomRenderPipeline (PluginParameters& groupParameters, MorphingSetting& settings)
    : roomManager (groupParameters), microphoneManager (groupParameters, settings)
{
    // Both managers start marked for a render, so this first pass fills the buffer before the
    // timer runs.
    renderNextFrame();
    startTimer (periodMs);
}

RoomRenderPipeline::~RoomRenderPipeline()
{
    stopTimer();

    const juce::ScopedLock sl (listenerLock);
    for (auto* l : listeners)
    {
        l->buffer = nullptr;
        l->pipeline = nullptr;
    }
    listeners.clear();
}

void RoomRenderPipeline::timerCallback()
{
    renderNextFrame();
}

void RoomRenderPipeline::renderNextFrame()
{
    // A room change forces a microphone render as well, while a microphone-only change leaves the
    // room and its tree as they are.
    if (!roomManager.needsRender())
    {
        if (!microphoneManager.needsRender())
            return;

        const juce::ScopedWriteLock wl (buffer.lock);
        microphoneManager.renderMicrophoneSetup (&buffer);
    }
    else
    {
        const juce::ScopedWriteLock wl (buffer.lock);
        if (roomManager.needsRender())
            roomManager.renderRoom (&buffer);
        // A new room needs the capsules mirrored through its tree, changed or not.
        microphoneManager.renderMicrophoneSetup (&buffer);
    }

    const juce::ScopedLock sl (listenerLock);
    // Listeners only get a flag here; they read the buffer themselves under its read lock.
    for (auto* l : listeners)
        l->newFrame.store (1);
}

void RoomRenderPipeline::bringUpToDate()
{
    // Handles the managers' pending parameter changes now rather than at their next tick, so the
    // render that follows sees them.
    roomManager.timerCallback();
    microphoneManager.timerCallback();
    renderNextFrame();
}

void RoomRenderPipeline::addListener (RoomSetupRenderListener* listener)
{
    if (listener == nullptr)
        return;

    // A listener that moves to another group without leaving its old one must not stay listed there.
    if (auto* previous = listener->pipeline.load(); previous != nullptr && previous != this)
        previous->removeListener (listener);

    // The old pipeline is left before this lock is taken, so two pipelines' listener locks are
    // never held together.
    const juce::ScopedLock sl (listenerLock);
    listener->buffer = &buffer;
    listener->pipeline = this;
    listeners.addIfNotAlreadyThere (listener);
}

void RoomRenderPipeline::removeListener (RoomSetupRenderListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    // pipeline is cleared only when the listener was listed here, so removing it from a group it
    // has already left does not detach it from its new one.
    if (listeners.removeFirstMatchingValue (listener) >= 0)
        listener->pipeline = nullptr;
}

int RoomRenderPipeline::getNumListeners() const
{
    const juce::ScopedLock sl (listenerLock);
    return listeners.size();
}
