/*
 * Tests PluginParameters as a set of values keyed by parameter identifier, with listeners that
 * each watch chosen identifiers. The tests cover defaults and registration, and which writes
 * notify which listeners. They also cover how the listener list copes with additions and removals
 * during a notification walk, and how listeners and sets detach when either goes away. Finally,
 * they check how an AsyncParameterListener folds several writes into one call on the message
 * thread. Each fixture test starts with only Name and Solo registered.
 */
#include "DispatchMessages.h"
#include "framework/AsyncParameterListener.h"
#include "framework/CallbackListener.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct CountingAsyncListener : AsyncParameterListener
{
    // Watches one identifier only; writes to any other leave handled unchanged.
    explicit CountingAsyncListener (int id) { watch (id); }
    void handleParameterChange() override { ++handled; }
    // Counts ticks before forwarding, so a test can wait for one more tick and check that it
    // handled nothing.
    void timerCallback() override
    {
        ++ticks;
        AsyncParameterListener::timerCallback();
    }
    int handled = 0;
    int ticks = 0;
};

class ParameterSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZOL::setupDefaultParameters();
        set.registerParameter (ZOL::PluginInstance::Name);
        set.registerParameter (ZOL::PluginInstance::Solo);
    }
    PluginParameters set{nullptr, PluginParameters::defaultSlots};
    const Parameter& name = ZOL::PluginInstance::Name;
    const Parameter& solo = ZOL::PluginInstance::Solo;
};
} // namespace

TEST_F (ParameterSetTest, ValuesAbsentRegisteredAndReRegistered)
{
    // An identifier that was never registered reads as an empty string and as a void var.
    EXPECT_EQ (set.getValue<juce::String> (ZOL::Room::RoomID), "");
    EXPECT_TRUE (set.getValue<juce::var> (ZOL::Room::RoomID).isVoid());
    EXPECT_EQ (set.getValue<juce::String> (name), "Unnamed");

    set.setValue (name, "Violins", juce::dontSendNotification);
    // Registering again resets the value to its default, discarding "Violins".
    set.registerParameter (name);
    EXPECT_EQ (set.getValue<juce::String> (name), "Unnamed");

    // A write of an identifier the set never registered adds it.
    set.setValue (ZOL::Room::RoomID, 7, juce::dontSendNotification);
    EXPECT_EQ (set.getValue<int> (ZOL::Room::RoomID), 7);
    EXPECT_TRUE (set.getIdentifiers().contains (ZOL::Room::RoomID.id));
}

TEST_F (ParameterSetTest, EveryNotifyingWriteReachesTheWatchersOfItsIdentifierOnly)
{
    // Name is listed twice, yet each notifying write reaches this watcher once, giving 2 calls for
    // the two writes below.
    CallbackListener nameWatcher ({name.id, name.id}), soloWatcher ({solo.id});
    set.addListener (&nameWatcher);
    set.addListener (&soloWatcher);

    set.setValue (name, "A", juce::sendNotification);
    set.setValue (name, "A", juce::sendNotificationAsync); // equal value, still notifies, synchronously
    set.setValue (name, "B", juce::dontSendNotification);
    EXPECT_EQ (nameWatcher.calls, 2);
    EXPECT_EQ (soloWatcher.calls, 0);
}

TEST_F (ParameterSetTest, ListenersRemovedOrAddedDuringAWalk)
{
    CallbackListener late ({name.id});
    CallbackListener* selfRemoving = nullptr;
    // Adds late while the walk runs; the checks below show that late is still called in that same
    // walk.
    CallbackListener first ({name.id}, [&] { set.addListener (&late); });
    // Removes itself through the broadcaster mid-walk; after, which comes behind it, must still be
    // reached.
    CallbackListener remover ({name.id}, [&] { set.getChangeBroadcaster().removeListener (selfRemoving); });
    CallbackListener after ({name.id});
    selfRemoving = &remover;

    set.addListener (&first);
    set.addListener (&remover);
    set.addListener (&after);
    set.setValue (name, "x", juce::sendNotification);

    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (after.calls, 1) << "the walk goes on after a listener removed itself";
    EXPECT_EQ (late.calls, 1) << "a listener added during the walk is reached by it";
    EXPECT_EQ (set.getChangeBroadcaster().getNumListeners(), 3) << "compacted after the walk";

    // The second walk shows the removal took effect: remover stays at 1 while after reaches 2.
    set.setValue (name, "y", juce::sendNotification);
    EXPECT_EQ (remover.calls, 1);
    EXPECT_EQ (after.calls, 2);
}

TEST_F (ParameterSetTest, RemovalOutsideAWalkLeavesAPlaceholderUntilTheNextNotifyingWrite)
{
    CallbackListener a ({name.id}), b ({name.id});
    set.addListener (&a);
    set.addListener (&b);
    // Outside a walk, the removed entry stays as a placeholder, so the count is still 2; a quiet
    // write keeps it, and only a notifying write compacts it.
    set.getChangeBroadcaster().removeListener (&a);
    EXPECT_EQ (set.getChangeBroadcaster().getNumListeners(), 2);

    set.setValue (name, "quiet", juce::dontSendNotification);
    EXPECT_EQ (set.getChangeBroadcaster().getNumListeners(), 2);

    set.setValue (name, "loud", juce::sendNotification);
    EXPECT_EQ (set.getChangeBroadcaster().getNumListeners(), 1);
    EXPECT_EQ (a.calls, 0);
    EXPECT_EQ (b.calls, 1);
}

TEST_F (ParameterSetTest, NestedWritesNeitherSkipNorRepeatAListener)
{
    CallbackListener* toRemove = nullptr;
    CallbackListener soloWatcher ({solo.id}, [&] { set.getChangeBroadcaster().removeListener (toRemove); });
    // Writes Solo from inside the Name walk. The nested walk runs soloWatcher, which removes
    // removed before the outer walk reaches it. So removed gets no call, and last gets exactly
    // one.
    CallbackListener writer ({name.id}, [&] { set.setValue (solo, true, juce::sendNotification); });
    CallbackListener removed ({name.id});
    CallbackListener last ({name.id});
    toRemove = &removed;

    set.addListener (&writer);
    set.addListener (&soloWatcher);
    set.addListener (&removed);
    set.addListener (&last);
    set.setValue (name, "x", juce::sendNotification);

    EXPECT_EQ (writer.calls, 1);
    EXPECT_EQ (soloWatcher.calls, 1);
    EXPECT_EQ (removed.calls, 0);
    EXPECT_EQ (last.calls, 1);
}

TEST_F (ParameterSetTest, ListenersOutlivingTheSetAndSetsOutlivingListeners)
{
    auto temporary = std::make_unique<PluginParameters> (nullptr, PluginParameters::defaultSlots);
    CallbackListener survivor ({name.id});
    temporary->addListener (&survivor);
    temporary.reset(); // the survivor must not reach the destroyed set from its destructor
    // Destroying the set detached it from the survivor, leaving the listener no attachment to
    // reach.
    EXPECT_EQ (survivor.getNumAttachments(), 0);

    {
        CallbackListener shortLived ({name.id});
        // Goes out of scope while still added; the write below must skip it and leave no entry
        // behind.
        set.addListener (&shortLived);
    }
    set.setValue (name, "still fine", juce::sendNotification);
    EXPECT_EQ (set.getChangeBroadcaster().getNumListeners(), 0);
}

TEST_F (ParameterSetTest, AListenerMovingFromSetToSetKeepsNoRecordOfTheSetsItLeft)
{
    // Editor panels follow the selection from set to set, the output stage its group's set: each way
    // of leaving a set must drop it from the listener's record, or the record grows with every move.
    PluginParameters other (nullptr, PluginParameters::defaultSlots);
    const struct
    {
        const char* how;
        std::function<void (PluginParameters&, ParameterListener&)> leave;
    } ways[] = {
        {"the set's removeListener",
         [] (PluginParameters& s, ParameterListener& l) { s.removeListener (&l); }},
        {"its broadcaster's removeListener",
         [] (PluginParameters& s, ParameterListener& l) { s.getChangeBroadcaster().removeListener (&l); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.how);
        CallbackListener listener ({name.id});
        for (int move = 0; move < 10; ++move)
        {
            // Alternates between the two sets over ten moves; each add is undone by the way under
            // test, so no attachment may pile up.
            auto& next = move % 2 == 0 ? set : other;
            next.addListener (&listener);
            way.leave (next, listener);
        }
        EXPECT_EQ (listener.getNumAttachments(), 0);

        // The listener must still work afterwards: one attachment, one call, then silence once it
        // has left.
        set.addListener (&listener);
        EXPECT_EQ (listener.getNumAttachments(), 1);
        set.setValue (name, "heard", juce::sendNotification);
        EXPECT_EQ (listener.calls, 1);
        way.leave (set, listener);
        set.setValue (name, "not heard", juce::sendNotification);
        EXPECT_EQ (listener.calls, 1);
    }
}

TEST_F (ParameterSetTest, AsyncListenerCoalescesWritesWithinOnePeriod)
{
    CountingAsyncListener listener (name.id);
    set.addListener (&listener);

    for (int i = 0; i < 5; ++i)
        set.setValue (name, juce::String (i), juce::sendNotification);
    EXPECT_EQ (listener.handled, 0) << "nothing happens on the writer's thread";

    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.handled > 0; }));
    // The five writes, all made before any dispatch, fold into this single call.
    EXPECT_EQ (listener.handled, 1);

    const int ticksSoFar = listener.ticks;
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return listener.ticks > ticksSoFar; }));
    EXPECT_EQ (listener.handled, 1) << "a tick without a write calls nothing";

    set.setValue (solo, true, juce::sendNotification);
    // Called by hand to force a check at once; the Solo write, which this listener does not watch,
    // must leave handled at 1.
    listener.timerCallback();
    EXPECT_EQ (listener.handled, 1) << "unwatched identifiers do not count";
}
