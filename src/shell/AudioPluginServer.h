#pragma once

#include "shell/GlobalPluginProcessor.h"
#include "framework/PluginInstanceDatabase.h"

#include <atomic>
#include <memory>

/** The one object all instances of a host process share: the instance database, the global processor
    and the count of connected instances. The first instance (or editor) builds it, the last instance
    to leave deletes it.

    Joining and leaving run on host threads holding MessageThreadLock (the instance's creation and
    destruction take it, see ScopedMessageThreadLock), so the database's listeners, editor parts among
    them, run as if on the message thread, which holds it while it runs the plug-in's code. */
class AudioPluginServer
{
public:
    /** The server, null while there is none. Published with release order only once its global
        processor is complete; read it with getInstance(). */
    static std::atomic<AudioPluginServer*> serverInstance;

    /** Guards creating, joining, leaving and deleting the server. Recursive, so listeners that reach
        the server again on the same thread proceed. */
    static juce::CriticalSection serverLock;

    static AudioPluginServer* getInstance() noexcept
    {
        return serverInstance.load (std::memory_order_acquire);
    }

    /** Joins an instance (once, while its processor is built, after its parameters are registered):
        builds the server with the global processor the factory makes when there is none, places the
        instance in the sorted list and tells the database's listeners. Host thread, message thread
        lock held. */
    static void connectPluginInstance (PluginInstance& instance,
                                       const GlobalPluginProcessor::Factory& makeGlobalProcessor);

    /** The instance leaves; the last one deletes the global processor and then the server. Does
        nothing without a server. Host thread, message thread lock held. */
    static void disconnectPluginInstance (PluginInstance& instance);

    PluginInstanceDatabase& getDatabase() noexcept { return database; }
    GlobalPluginProcessor* getGlobalProcessor() const noexcept { return globalProcessor.get(); }
    int getNumConnectedInstances() const noexcept { return numConnectedInstances.load(); }

private:
    explicit AudioPluginServer (const GlobalPluginProcessor::Factory& makeGlobalProcessor);
    ~AudioPluginServer();

    /** Makes sure a server exists; serverLock held. */
    static void createServerInstanceIfNeeded (const GlobalPluginProcessor::Factory& makeGlobalProcessor);

    PluginInstanceDatabase database;
    std::unique_ptr<GlobalPluginProcessor> globalProcessor;
    std::atomic<int> numConnectedInstances{0};

    JUCE_DECLARE_NON_COPYABLE (AudioPluginServer)
};
