#include "shell/AudioPluginServer.h"

std::atomic<AudioPluginServer*> AudioPluginServer::serverInstance{nullptr};
juce::CriticalSection AudioPluginServer::serverLock;

namespace
{
// True only while createServerInstanceIfNeeded builds a server; read and written under serverLock.
bool currentlyCreatingServerInstance = false;

// A caller that holds neither the message thread nor its lock would race with timers and the editor.
[[maybe_unused]] bool callerHoldsMessageThread()
{
    return juce::MessageManager::getInstanceWithoutCreating() == nullptr
           || juce::MessageManager::existsAndIsLockedByCurrentThread();
}
} // namespace

AudioPluginServer::AudioPluginServer (const GlobalPluginProcessor::Factory& makeGlobalProcessor)
    : globalProcessor (makeGlobalProcessor != nullptr ? makeGlobalProcessor (database) : nullptr)
{
}

AudioPluginServer::~AudioPluginServer()
{
    // The global processor's managers leave the database's listeners, so it goes first.
    globalProcessor.reset();
}

void AudioPluginServer::createServerInstanceIfNeeded (
    const GlobalPluginProcessor::Factory& makeGlobalProcessor)
{
    if (getInstance() != nullptr)
        return;

    const juce::ScopedLock sl (serverLock);
    if (serverInstance.load (std::memory_order_relaxed) != nullptr || currentlyCreatingServerInstance)
        return;

    currentlyCreatingServerInstance = true;
    AudioPluginServer* server = nullptr;
    try
    {
        // A throwing constructor frees the partly built server; nothing is published.
        server = new AudioPluginServer (makeGlobalProcessor);
    }
    catch (...)
    {
        currentlyCreatingServerInstance = false;
        throw;
    }
    currentlyCreatingServerInstance = false;

    // Published only now, complete with its global processor.
    serverInstance.store (server, std::memory_order_release);
}

void AudioPluginServer::connectPluginInstance (PluginInstance& instance,
                                               const GlobalPluginProcessor::Factory& makeGlobalProcessor)
{
    jassert (callerHoldsMessageThread());
    const juce::ScopedLock sl (serverLock);

    createServerInstanceIfNeeded (makeGlobalProcessor);
    auto* server = getInstance();
    if (server == nullptr)
        return;

    ++server->numConnectedInstances;
    server->database.getSortedList().addSorted (&instance);
    instance.setListener (&server->database.getSortedList());
    server->database.callListeners ([&] (PluginInstanceDatabase::Listener& l)
                                    { l.pluginWasAdded (instance); });
}

void AudioPluginServer::disconnectPluginInstance (PluginInstance& instance)
{
    jassert (callerHoldsMessageThread());
    const juce::ScopedLock sl (serverLock);

    auto* server = getInstance();
    if (server == nullptr)
        return;

    server->database.getSortedList().remove (&instance);
    // A later position write must not reach a list that may be deleted below.
    instance.setListener (nullptr);
    server->database.callListeners ([&] (PluginInstanceDatabase::Listener& l)
                                    { l.pluginWasDeleted (instance); });

    if (--server->numConnectedInstances == 0)
    {
        serverInstance.store (nullptr, std::memory_order_release);
        delete server;
    }
}
