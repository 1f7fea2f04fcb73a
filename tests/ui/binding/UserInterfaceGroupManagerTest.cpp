/*
 * Tests UserInterfaceGroupManager through an EditorContext built without an editor. A Recorder
 * registers for all three listener interfaces of the manager and writes each call down as a short
 * text, and take hands the text over and clears it. Tests add, remove and regroup processors,
 * select instances or groups, and compare the recorded sequence and the per-group instance counts.
 * build must run after the processors a test starts with are added, and the recorder must go
 * before the context, which TearDown keeps to.
 */
#include "EditorFixture.h"
#include "ui/binding/UserInterfaceGroupManager.h"

#include <gtest/gtest.h>

namespace
{
/** Writes down what the manager tells it, as "clear", "add 2", "remove 2", "group 3", "active"; an
    instance by its place in the instance list. */
struct Recorder : UserInterfaceGroupManager::SelectedGroupListener,
                  UserInterfaceGroupManager::InstancesInSelectedGroupListener,
                  UserInterfaceGroupManager::ActiveGroupsListener
{
    // Registers for all three kinds of notification, so one transcript shows their relative order.
    explicit Recorder (UserInterfaceGroupManager& m) : manager (m)
    {
        manager.addSelectedGroupListener (this);
        manager.addInstancesInSelectedGroupListener (this);
        manager.addActiveGroupsListener (this);
    }

    // Unregisters from the manager it holds by reference, so it must be destroyed while that
    // manager still exists.
    ~Recorder() override
    {
        manager.removeSelectedGroupListener (this);
        manager.removeInstancesInSelectedGroupListener (this);
        manager.removeActiveGroupsListener (this);
    }

    void selectedGroupChanged() override
    {
        events.add ("group " + juce::String (manager.getSelectedGroup()));
    }
    void clearInstances() override
    {
        events.add ("clear");
        // shown mirrors the instance list the manager reports for the shown group.
        shown.clear();
    }
    void addInstance (PluginInstance& i) override
    {
        events.add ("add " + juce::String (i.getPositionIndex()));
        shown.add (&i);
    }
    void removeInstance (PluginInstance& i) override
    {
        events.add ("remove " + juce::String (i.getPositionIndex()));
        shown.removeFirstMatchingValue (&i);
    }
    void activeGroupsChanged() override { events.add ("active"); }

    // Each call returns only what happened since the previous take, so a test expecting "" proves
    // that nothing was reported since then.
    juce::String take()
    {
        const auto text = events.joinIntoString (", ");
        events.clear();
        return text;
    }

    UserInterfaceGroupManager& manager;
    juce::StringArray events;
    juce::Array<PluginInstance*> shown;
};

class GroupManagerTest : public EditorFixture
{
protected:
    /** The manager of an editor on the first instance, without the editor. */
    void build()
    {
        // Uses the first processor added as the editor's own instance, so a test must add at least
        // one processor before build.
        context = std::make_unique<EditorContext> (instanceOf (*processors.front()),
                                                   *ZolGlobalProcessor::getInstance());
        selection = &context->getSelection();
        manager = &context->getGroups();
        recorder = std::make_unique<Recorder> (*manager);
    }

    void select (int processor)
    {
        // The index is the processor's place in the order processors were added.
        selection->setSelectedInstance (&instanceOf (*processors[(size_t) processor]));
    }

    // Resets the recorder first, because it unregisters from a manager owned by the context.
    void TearDown() override
    {
        recorder.reset();
        context.reset();
        EditorFixture::TearDown();
    }

    std::unique_ptr<EditorContext> context;
    PluginInstanceSelection* selection = nullptr;
    UserInterfaceGroupManager* manager = nullptr;
    std::unique_ptr<Recorder> recorder;
};
} // namespace

TEST_F (GroupManagerTest, OpensOnTheSelectedInstancesGroupAndCountsTheInstancesThere)
{
    addProcessor (4);
    addProcessor (6);
    addProcessor (6);
    build();

    EXPECT_EQ (manager->getSelectedGroup(), 4);
    EXPECT_EQ (manager->getSelectedGroupParameters(), &groupParameters (4));
    EXPECT_EQ (recorder->take(), "") << "nobody listened yet";
    // Index g - 1 holds the count of group g: one instance in group 4 and two in group 6.
    const int expected[] = {0, 0, 0, 1, 0, 2, 0, 0};
    for (int g = 1; g <= 8; ++g)
        EXPECT_EQ (manager->getNumInstancesInGroup (g), expected[g - 1]) << "group " << g;

    // Reports the shown group afresh: a clear, then the single instance at place 0 in group 4.
    manager->updateInstancesInSelectedGroup();
    EXPECT_EQ (recorder->take(), "clear, add 0");
}

TEST_F (GroupManagerTest, AGroupIsActiveFromItsFirstInstanceToTheDeletionOfItsLast)
{
    addProcessor();
    build();

    auto& first = addProcessor();
    // first is the instance at place 1.
    EXPECT_EQ (recorder->take(), "add 1") << "joins group 1, which is shown and already active";
    setGroup (first, 6);
    // Group 6 becomes active, and the instance leaves the shown group 1.
    EXPECT_EQ (recorder->take(), "active, remove 1");
    auto& second = addProcessor (6);
    EXPECT_EQ (recorder->take(), "add 2, remove 2") << "group 6 was already active";
    EXPECT_EQ (manager->getNumInstancesInGroup (6), 2);

    removeProcessor (first);
    // Group 6 still holds the second instance, so it stays active and nothing is reported.
    EXPECT_EQ (recorder->take(), "");
    removeProcessor (second);
    // The last instance of group 6 is gone, so the active groups change.
    EXPECT_EQ (recorder->take(), "active");
    EXPECT_EQ (manager->getNumInstancesInGroup (6), 0);
}

TEST_F (GroupManagerTest, AnInstanceMovingBetweenGroupsLeavesAndEntersTheShownGroupOnly)
{
    struct Case
    {
        int shown;
        bool companions; // another instance stays in group 2 and one is in group 3 already
        const char* events;
    };
    // Without companions, group 2 empties and group 3 gains its first instance, so "active" comes
    // first in every case. With companions neither group changes state, and the shown group 5
    // hears nothing at all. "1" in every case relies on TearDown at the end of each pass
    // restarting the processor list.
    for (const auto& c :
         {Case{2, false, "active, remove 1"}, Case{3, false, "active, add 1"}, Case{5, false, "active"},
          Case{2, true, "remove 1"}, Case{3, true, "add 1"}, Case{5, true, ""}})
    {
        SCOPED_TRACE (juce::String (c.shown) + (c.companions ? " with companions" : ""));
        addProcessor();
        auto& moving = addProcessor (2);
        if (c.companions)
        {
            addProcessor (2);
            addProcessor (3);
        }
        build();
        manager->selectGroup (c.shown);
        // Drops what build and the group selection reported, so only the move is compared.
        recorder->take();

        setGroup (moving, 3);
        EXPECT_EQ (recorder->take(), c.events);
        EXPECT_EQ (manager->getNumInstancesInGroup (2), c.companions ? 1 : 0);
        EXPECT_EQ (manager->getNumInstancesInGroup (3), c.companions ? 2 : 1);
        TearDown();
    }
}

TEST_F (GroupManagerTest, SelectingTheShownGroupTellsNobody)
{
    addProcessor (3);
    build();
    manager->selectGroup (3);
    EXPECT_EQ (recorder->take(), "");
    manager->selectGroup (5);
    // Group 5 holds no instance, so the clear is followed by no add.
    EXPECT_EQ (recorder->take(), "clear, group 5");
    EXPECT_EQ (manager->getSelectedGroupParameters(), &groupParameters (5));
}

TEST_F (GroupManagerTest, TheShownGroupFollowsTheSelectedInstanceOnlyWhenItsGroupDiffers)
{
    // Places 0 and 1 are in group 1, place 2 in group 2 and place 3 in group 3.
    addProcessor (1);
    addProcessor (1);
    addProcessor (2);
    addProcessor (3);
    build();

    manager->selectGroup (3);
    select (1);
    EXPECT_EQ (manager->getSelectedGroup(), 3) << "another instance of group 1, the group last seen";
    select (2);
    EXPECT_EQ (manager->getSelectedGroup(), 2);
    select (3);
    EXPECT_EQ (manager->getSelectedGroup(), 3);
    recorder->take();

    // The selected instance moves: the group it moves to is shown, with the instance on it once.
    setGroup (*processors[3], 5);
    EXPECT_EQ (manager->getSelectedGroup(), 5);
    EXPECT_EQ (recorder->shown, juce::Array<PluginInstance*> ({&instanceOf (*processors[3])}));

    // The one it left is deleted: the editor falls back to its own instance and that instance's group.
    removeProcessor (*processors[3]);
    EXPECT_EQ (manager->getSelectedGroup(), 1);
    // The two instances of group 1, at places 0 and 1.
    EXPECT_EQ (recorder->shown.size(), 2);
}

TEST_F (GroupManagerTest, GroupValuesNoGroupHasCountAsGroupOne)
{
    addProcessor();
    auto& damaged = addProcessor (4);
    build();
    // Each value is first undone by a move back to group 4, so each pass checks a move from group
    // 4 to a value that names no group. Group 1 then counts 2: the first processor and this one.
    for (const juce::var& value : {juce::var (0), juce::var (9), juce::var (-3), juce::var()})
    {
        setGroup (damaged, 4);
        setGroup (damaged, value);
        EXPECT_EQ (manager->getNumInstancesInGroup (1), 2) << value.toString();
        EXPECT_EQ (manager->getNumInstancesInGroup (4), 0);
        EXPECT_EQ (manager->getNumInstancesInGroup (9), 0);
    }
}

TEST_F (GroupManagerTest, AListenerThatRemovesItselfIsNotCalledAgainAndTheOthersStillAre)
{
    addProcessor();
    build();

    struct Listener : UserInterfaceGroupManager::SelectedGroupListener
    {
        Listener (juce::StringArray& c, const char* n, UserInterfaceGroupManager& m, bool leave)
            : calls (c), name (n), manager (m), leaves (leave)
        {
            manager.addSelectedGroupListener (this);
        }
        ~Listener() override { manager.removeSelectedGroupListener (this); }
        void selectedGroupChanged() override
        {
            calls.add (name);
            if (leaves)
                manager.removeSelectedGroupListener (this);
        }
        juce::StringArray& calls;
        const char* name;
        UserInterfaceGroupManager& manager;
        bool leaves;
    };

    juce::StringArray calls;
    Listener a (calls, "a", *manager, false), b (calls, "b", *manager, true), c (calls, "c", *manager, false);
    // The second add of a is ignored: a appears only once per round below.
    manager->addSelectedGroupListener (&a); // added once only
    manager->selectGroup (2);
    manager->selectGroup (3);
    // The first round calls the listeners in the reverse of the order they were added, c b a. b
    // removes itself during its call, yet a is still called, and the second round is c a.
    EXPECT_EQ (calls.joinIntoString (" "), "c b a c a");
}
