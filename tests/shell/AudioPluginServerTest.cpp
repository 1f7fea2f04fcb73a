/*
 * Tests the process-wide server that plug-in instances join and leave: the first
 * connectPluginInstance creates it along with a global processor, later connections reuse it, and
 * the last disconnect destroys it, so the next connection builds a fresh one. A recording listener
 * captures the server's state at each database notification. This fixes the order of steps inside
 * connect and disconnect: an added instance is already in the sorted list and counted, while a
 * deleted one is already out of the list but still counted. A second test checks that the
 * database's listener loop copes with removals made from inside a callback.
 */
#include "shell/AudioPluginServer.h"
#include "processor/ZolGlobalProcessor.h"
#include "framework/InstanceRecordFixture.h"

#include <gtest/gtest.h>

namespace
{
/** Records what the database tells it, with what the server looked like at that moment. */
struct RecordingListener : PluginInstanceDatabase::Listener
{
    void pluginWasAdded (PluginInstance& p) override { log.add ("added " + describe (p)); }
    void pluginWasDeleted (PluginInstance& p) override { log.add ("deleted " + describe (p)); }

    // Produces "index listed|unlisted of count". With no server the count reads -1, so a
    // notification arriving after the server is gone would show in the log.
    juce::String describe (PluginInstance& p) const
    {
        auto* server = AudioPluginServer::getInstance();
        const bool listed = server != nullptr && server->getDatabase().getSortedList().contains (&p);
        return juce::String (p.getPositionIndex()) + (listed ? " listed" : " unlisted") + " of "
               + juce::String (server != nullptr ? server->getNumConnectedInstances() : -1);
    }

    // Filled only by the database this listener was added to, so a later server's database adds
    // nothing here.
    juce::StringArray log;
};
} // namespace

TEST (AudioPluginServer, FirstInstanceBuildsItLastDeletesItNextGetsAFreshOne)
{
    // The server is a process-wide singleton, so this test needs to start from none.
    ASSERT_EQ (AudioPluginServer::getInstance(), nullptr);

    InstanceRecordFixture a, b;
    AudioPluginServer::connectPluginInstance (a.instance, &ZolGlobalProcessor::create);
    auto* server = AudioPluginServer::getInstance();
    ASSERT_NE (server, nullptr);
    EXPECT_NE (server->getGlobalProcessor(), nullptr);
    EXPECT_EQ (a.instance.getPositionIndex(), 0);
    // Taken before the recording listener is added, so it counts only the server's own listeners;
    // it is compared again after the server is rebuilt.
    const int ownListeners = server->getDatabase().getNumListeners(); // the global processor's
    // While connected, the instance points at the sorted list; disconnecting clears this, as
    // checked below.
    EXPECT_EQ (a.instance.getListener(), &server->getDatabase().getSortedList());

    // Added after a's connection, so the log starts with b's addition.
    RecordingListener listener;
    server->getDatabase().addListener (&listener);

    AudioPluginServer::connectPluginInstance (b.instance, &ZolGlobalProcessor::create);
    EXPECT_EQ (AudioPluginServer::getInstance(), server);
    EXPECT_EQ (server->getNumConnectedInstances(), 2);

    // b keeps the server alive, so it must survive a's departure.
    AudioPluginServer::disconnectPluginInstance (a.instance);
    EXPECT_EQ (AudioPluginServer::getInstance(), server);
    EXPECT_EQ (a.instance.getListener(), nullptr);

    // The listener entries say: index, whether the instance was in the sorted list, connected count.
    EXPECT_EQ (listener.log, juce::StringArray ({"added 1 listed of 2", "deleted 0 unlisted of 2"}));

    AudioPluginServer::disconnectPluginInstance (b.instance);
    EXPECT_EQ (AudioPluginServer::getInstance(), nullptr);
    // b keeps index 1 after a left: leaving does not renumber the others, and b is still counted
    // when it is announced.
    EXPECT_EQ (listener.log[2], "deleted 1 unlisted of 1");

    // Leaving without a server does nothing.
    AudioPluginServer::disconnectPluginInstance (b.instance);

    // A new instance builds a new server: nothing of the old one's listeners is left.
    InstanceRecordFixture c;
    AudioPluginServer::connectPluginInstance (c.instance, &ZolGlobalProcessor::create);
    ASSERT_NE (AudioPluginServer::getInstance(), nullptr);
    // Matches the first server's own count, so the recording listener did not carry over into the
    // new database.
    EXPECT_EQ (AudioPluginServer::getInstance()->getDatabase().getNumListeners(), ownListeners);
    EXPECT_EQ (AudioPluginServer::getInstance()->getNumConnectedInstances(), 1);
    EXPECT_EQ (c.instance.getPositionIndex(), 0);
    // Still 3 entries, because c's addition went to a database the recording listener never
    // joined.
    EXPECT_EQ (listener.log.size(), 3);

    AudioPluginServer::disconnectPluginInstance (c.instance);
    EXPECT_EQ (AudioPluginServer::getInstance(), nullptr);
}

TEST (PluginInstanceDatabase, ListenerRemovedDuringACallDoesNotCostOthersTheirCall)
{
    // Logs its name on each call, then removes toRemove from inside the same callback.
    struct Listener : PluginInstanceDatabase::Listener
    {
        Listener (PluginInstanceDatabase& d, juce::StringArray& l, juce::String n) : db (d), log (l), name (n)
        {
        }
        void pluginOrderChanged() override
        {
            log.add (name);
            if (toRemove != nullptr)
                db.removeListener (toRemove);
        }
        PluginInstanceDatabase& db;
        juce::StringArray& log;
        juce::String name;
        PluginInstanceDatabase::Listener* toRemove = nullptr;
    };

    struct Case
    {
        const char* what;
        // Listener names are these indices plus one, so index 0 is "1".
        int remover, removed; // indices into the four listeners, -1 for none
        const char* firstCall;
        const char* secondCall;
    };
    // In the "removes a later one" case, listener 1 removes listener 3 before it is reached, so 3
    // is skipped in the very same pass. In "removes itself", listener 2 is gone only from the next
    // pass, and 3 still gets its call.
    const Case cases[] = {
        {"nobody leaves", -1, -1, "1 2 3 4", "1 2 3 4"},
        {"a listener removes itself", 1, 1, "1 2 3 4", "1 3 4"},
        {"a listener removes an earlier one", 2, 0, "1 2 3 4", "2 3 4"},
        {"a listener removes a later one", 0, 2, "1 2 4", "1 2 4"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginInstanceDatabase database;
        juce::StringArray log;
        std::vector<std::unique_ptr<Listener>> listeners;
        for (int i = 0; i < 4; ++i)
        {
            listeners.push_back (std::make_unique<Listener> (database, log, juce::String (i + 1)));
            database.addListener (listeners.back().get());
        }
        // If this add were not ignored, "1" would appear twice in each log.
        database.addListener (listeners[0].get()); // a second add is ignored
        if (c.remover >= 0)
            listeners[(size_t) c.remover]->toRemove = listeners[(size_t) c.removed].get();

        database.callListeners ([] (PluginInstanceDatabase::Listener& l) { l.pluginOrderChanged(); });
        EXPECT_EQ (log.joinIntoString (" "), juce::String (c.firstCall));

        log.clear();
        database.callListeners ([] (PluginInstanceDatabase::Listener& l) { l.pluginOrderChanged(); });
        EXPECT_EQ (log.joinIntoString (" "), juce::String (c.secondCall));
    }
}
