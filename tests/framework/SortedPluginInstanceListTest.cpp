/*
 * Tests how the database's sorted list orders plugin instances by their position index.
 * ListFixture lists named records A, B, C… at given indices with addSorted and makes the list each
 * record's listener, so a later setPositionIndex with sendNotification reaches the list, which
 * re-sorts and may tell database listeners. OrderCounter counts those notifications. Each case's
 * expected string, built by describe(), gives names and indices in list order.
 */
#include "framework/InstanceRecordFixture.h"
#include "framework/PluginInstanceDatabase.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
// Counts reorder notifications so each case can check how many a change caused.
struct OrderCounter : PluginInstanceDatabase::Listener
{
    void pluginOrderChanged() override { ++calls; }
    int calls = 0;
};

/** A database with records A, B, C... listed at the given indices, plus an unlisted record X. */
struct ListFixture
{
    explicit ListFixture (const std::vector<int>& indices)
    {
        // Registered before any record is listed, so a notification during setup would also be
        // counted.
        database.addListener (&orderCounter);
        for (size_t i = 0; i < indices.size(); ++i)
        {
            // A deque keeps earlier records at their addresses as more are added, which the list
            // relies on because it holds pointers.
            auto& record = records.emplace_back (juce::String::charToString ((juce::juce_wchar) ('A' + i)));
            record.instance.setPositionIndex (indices[i], juce::dontSendNotification);
            database.getSortedList().addSorted (&record.instance);
            // Attached only after listing, so later writes of the index reach the list and re-sort
            // it.
            record.instance.setListener (&database.getSortedList());
        }
    }

    // X gets the list as its listener but is not listed; the caller places it with addSorted.
    InstanceRecordFixture& added()
    {
        extra.instance.setListener (&database.getSortedList());
        return extra;
    }

    const InstanceRecordFixture& recordOf (const PluginInstance* instance) const
    {
        for (auto& r : records)
            if (&r.instance == instance)
                return r;
        // Any instance not among the lettered records is taken to be X.
        return extra;
    }

    /** "A0 B1 ..." in list order; fails the test when a record's parameter differs from its index. */
    juce::String describe() const
    {
        juce::StringArray entries;
        for (int i = 0; i < database.getNumInstances(); ++i)
        {
            auto* instance = database.getInstance (i);
            auto& record = recordOf (instance);
            // A record's stored parameter must always agree with its index in the list.
            EXPECT_EQ (record.storedParameter(), instance->getPositionIndex()) << record.name;
            entries.add (record.name + juce::String (instance->getPositionIndex()));
        }
        return entries.joinIntoString (" ");
    }

    PluginInstanceDatabase database;
    OrderCounter orderCounter;
    std::deque<InstanceRecordFixture> records;
    InstanceRecordFixture extra{"X"};
};
} // namespace

TEST (SortedPluginInstanceList, NewInstanceIsPlacedByItsStoredIndex)
{
    struct Case
    {
        const char* what;
        std::vector<int> listed;
        int stored;
        const char* expected;
    };
    // -2 puts X first and -1 or another negative appends after the last index. For "restored onto
    // a taken index": X stored 3 meets B3, so X becomes 4, pushing C from 4 to 5; D7 stays because
    // the gap stops the shift.
    const Case cases[] = {
        {"first instance of a process", {}, -1, "X0"},
        {"appended after a gap", {0, 5}, -1, "A0 B5 X6"},
        {"any other negative value appends", {0, 1}, -7, "A0 B1 X2"},
        {"put first moves the colliding run up", {0, 1, 2}, -2, "X0 A1 B2 C3"},
        {"put first stops at a gap", {0, 1, 4}, -2, "X0 A1 B2 C4"},
        {"restored below every index goes first unchanged", {3, 4}, 1, "X1 A3 B4"},
        {"restored into an empty list keeps its index", {}, 4, "X4"},
        {"restored into a gap", {0, 3, 7}, 5, "A0 B3 X5 C7"},
        {"restored onto a taken index goes after it", {0, 3, 4, 7}, 3, "A0 B3 X4 C5 D7"},
        {"restored after the last", {0, 1}, 9, "A0 B1 X9"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ListFixture list (c.listed);
        auto& x = list.added();
        x.instance.setPositionIndex (c.stored, juce::dontSendNotification);
        list.database.getSortedList().addSorted (&x.instance);

        EXPECT_EQ (list.describe(), juce::String (c.expected));
        EXPECT_EQ (list.orderCounter.calls, 0);
    }
}

TEST (SortedPluginInstanceList, WrittenIndexReSortsAndTellsListenersOnce)
{
    struct Case
    {
        const char* what;
        std::vector<int> listed;
        int target; // entry of `listed` whose parameter is written
        int written;
        const char* expected;
        int orderNotifications;
    };
    // For "drop last", A written -1 goes after C2 and takes 3; the others keep their indices.
    const Case cases[] = {
        {"drop first", {0, 1, 2, 3}, 3, -2, "D0 A1 B2 C3", 1},
        {"drop last", {0, 1, 2}, 0, -1, "B1 C2 A3", 1},
        {"after the first, from the end", {0, 1, 2, 3}, 3, 0, "A0 D1 B2 C3", 1},
        {"after its own predecessor lands where it was", {0, 1, 2, 3}, 1, 0, "A0 B1 C2 D3", 1},
        {"after the next one", {0, 2, 4}, 0, 2, "B2 A3 C4", 1},
        {"its own index changes nothing", {0, 1, 2}, 2, 2, "A0 B1 C2", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ListFixture list (c.listed);
        list.records[(size_t) c.target].instance.setPositionIndex (c.written, juce::sendNotification);

        EXPECT_EQ (list.describe(), juce::String (c.expected));
        EXPECT_EQ (list.orderCounter.calls, c.orderNotifications);
    }
}

TEST (SortedPluginInstanceList, IndexWrittenWhileNotListedIsOnlyStored)
{
    InstanceRecordFixture record;
    // A new instance's index defaults to positionLast.
    EXPECT_EQ (record.instance.getPositionIndex(), PluginInstance::positionLast);

    // With no list as listener, the write only stores the value and re-sorts nothing.
    record.instance.setPositionIndex (7, juce::sendNotification);
    EXPECT_EQ (record.instance.getPositionIndex(), 7);
    EXPECT_EQ (record.storedParameter(), 7);
}
