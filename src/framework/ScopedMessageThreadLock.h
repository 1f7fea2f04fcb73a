#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

/** Holds the message thread while a host thread creates, destroys or restores an instance.

    Timers, change messages and the editor run on the message thread, and on Linux the host's threads
    are not that thread. Every structure that both sides touch without a lock of its own (the server's
    sorted list and listeners, the metering arrays, the editor's components) is therefore changed only
    on the message thread or while a host thread holds this lock. Lock order: this lock, then
    ZolAudioProcessor::initializationLock, then AudioPluginServer::serverLock, then the set locks.

    On the message thread, or while this thread already holds the lock, it does nothing. Without a
    message manager (a tool that never started one) there is no other thread to exclude. */
class ScopedMessageThreadLock
{
public:
    ScopedMessageThreadLock()
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            lock.emplace();
    }

private:
    std::optional<juce::MessageManagerLock> lock;

    JUCE_DECLARE_NON_COPYABLE (ScopedMessageThreadLock)
};

/** Whether this thread is the message thread or holds its lock, as JUCE counts it. Takes no lock, so a
    render thread may ask: MessageManager::existsAndIsCurrentThread() locks a mutex the message thread
    takes as well. */
inline bool holdsMessageThread() noexcept
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager != nullptr && messageManager->currentThreadHasLockedMessageManager();
}
