/*
 * Checks that a PluginInstanceSelection falls back to its own instance whenever the chosen one is
 * null, never joined or has left, and that it notifies its listeners when it does. Also checks
 * that a SelectionBasedPluginInstanceComponent rebuilds its single child content on each change.
 * Both tests share ConnectedRecords, whose fixtures are joined to the server for the test's life.
 * Each test runs a table of steps, and each step performs an action and then compares the outcome.
 */
#include "shell/AudioPluginServer.h"
#include "processor/ZolGlobalProcessor.h"
#include "framework/InstanceRecordFixture.h"
#include "framework/PluginInstanceSelection.h"
#include "ui/binding/SelectionBasedPluginInstanceComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** Own instance A and B, C connected; D exists but never joins. */
struct ConnectedRecords
{
    // Joins A, B and C with the global processor factory; D stays out, so a test can select an
    // instance the server never saw.
    ConnectedRecords()
    {
        for (auto* r : {&a, &b, &c})
            AudioPluginServer::connectPluginInstance (r->instance, &ZolGlobalProcessor::create);
    }
    // Disconnects the same three, so any test that makes one of them leave must join it again
    // before the records go out of scope.
    ~ConnectedRecords()
    {
        for (auto* r : {&a, &b, &c})
            AudioPluginServer::disconnectPluginInstance (r->instance);
    }

    // Maps an instance pointer back to its fixture's name for readable expectations; null or any
    // other pointer gives "none".
    juce::String nameOf (const PluginInstance* p) const
    {
        for (auto* r : {&a, &b, &c, &d})
            if (&r->instance == p)
                return r->name;
        return "none";
    }

    InstanceRecordFixture a{"A"}, b{"B"}, c{"C"}, d{"D"};
};

struct CountingListener : PluginInstanceSelection::Listener
{
    void selectionChanged() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (PluginInstanceSelection, FallsBackToTheOwnInstanceAndNotifiesAsItShould)
{
    ConnectedRecords records;
    // Counted before the selection exists, so the checks at construction and after its scope
    // isolate the one listener the selection adds to the database.
    const int ownListeners =
        AudioPluginServer::getInstance()->getDatabase().getNumListeners(); // the global processor's
    {
        PluginInstanceSelection selection (AudioPluginServer::getInstance()->getDatabase(),
                                           records.a.instance);
        EXPECT_EQ (AudioPluginServer::getInstance()->getDatabase().getNumListeners(), ownListeners + 1);
        EXPECT_EQ (selection.getSelectedInstance(), &records.a.instance);

        CountingListener listener;
        selection.addListener (&listener);
        // The duplicate add must not double the calls: each step below expects at most one
        // notification.
        selection.addListener (&listener); // listed once

        struct Step
        {
            const char* what;
            std::function<void()> action;
            const char* selected;
            int notifications;
        };
        // Choosing null notifies every time, even when A is already selected. Choosing an instance
        // that never joined, or one that has left, also notifies. Re-selecting the current
        // connected instance stays silent.
        const Step steps[] = {
            {"select another connected instance",
             [&] { selection.setSelectedInstance (&records.b.instance); }, "B", 1},
            {"select it again", [&] { selection.setSelectedInstance (&records.b.instance); }, "B", 0},
            {"select nothing", [&] { selection.setSelectedInstance (nullptr); }, "A", 1},
            {"select nothing again", [&] { selection.setSelectedInstance (nullptr); }, "A", 1},
            {"select an instance that never joined",
             [&] { selection.setSelectedInstance (&records.d.instance); }, "A", 1},
            {"select C", [&] { selection.setSelectedInstance (&records.c.instance); }, "C", 1},
            {"another instance leaves",
             [&] { AudioPluginServer::disconnectPluginInstance (records.b.instance); }, "C", 0},
            {"the selected instance leaves",
             [&] { AudioPluginServer::disconnectPluginInstance (records.c.instance); }, "A", 1},
            {"the one that left cannot be selected",
             [&] { selection.setSelectedInstance (&records.c.instance); }, "A", 1},
        };

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            // Reset per step, so the count holds only what that step's action caused.
            listener.calls = 0;
            step.action();
            EXPECT_EQ (records.nameOf (selection.getSelectedInstance()), juce::String (step.selected));
            EXPECT_EQ (listener.calls, step.notifications);
        }

        selection.removeListener (&listener);
        selection.setSelectedInstance (nullptr);
        // Still the 1 left from the last step: after removal, the null selection no longer reaches
        // the listener.
        EXPECT_EQ (listener.calls, 1);

        // B and C have left; joining them again keeps the fixture's own clean-up simple.
        AudioPluginServer::connectPluginInstance (records.b.instance, &ZolGlobalProcessor::create);
        AudioPluginServer::connectPluginInstance (records.c.instance, &ZolGlobalProcessor::create);
    }
    // The selection was destroyed with its scope and must have removed its database listener.
    EXPECT_EQ (AudioPluginServer::getInstance()->getDatabase().getNumListeners(), ownListeners);
}

namespace
{
/** Content whose creation and deletion land in a shared log. */
struct LoggedContent : juce::Component
{
    // Logs both ends of its life, so the test sees whether new content is created before the old
    // is deleted.
    LoggedContent (juce::StringArray& l, juce::String n) : log (l), name (n) { log.add ("create " + name); }
    ~LoggedContent() override { log.add ("delete " + name); }
    juce::StringArray& log;
    juce::String name;
};

struct FollowingComponent : SelectionBasedPluginInstanceComponent
{
    FollowingComponent (PluginInstanceSelection& s, ConnectedRecords& r, PluginInstance* withoutContent,
                        juce::StringArray& l)
        : SelectionBasedPluginInstanceComponent (s), records (r), noContentFor (withoutContent), log (l)
    {
        setSize (300, 200);
        // Builds the first content once the subclass's override and members exist; the first step,
        // whose action is empty, expects its "create A".
        selectionChanged();
    }

    std::unique_ptr<juce::Component> createComponent (PluginInstance& instance) override
    {
        // Returning null leaves the component with no child, which the step selecting C checks.
        if (&instance == noContentFor)
            return nullptr;
        return std::make_unique<LoggedContent> (log, records.nameOf (&instance));
    }

    ConnectedRecords& records;
    PluginInstance* noContentFor;
    // Outside the component: the base class deletes the last content, which logs, after members are gone.
    juce::StringArray& log;
};
} // namespace

TEST (SelectionBasedPluginInstanceComponent, RebuildsItsContentForEverySelection)
{
    ConnectedRecords records;
    PluginInstanceSelection selection (AudioPluginServer::getInstance()->getDatabase(), records.a.instance);
    juce::StringArray log;
    FollowingComponent component (selection, records, &records.c.instance, log);

    struct Step
    {
        const char* what;
        std::function<void()> action;
        const char* log;   // what was created and deleted, in order
        const char* shown; // the content's name, or "" for none
    };
    // Each log lists creations and deletions in order. Selecting null while A is shown still
    // rebuilds A rather than keeping it.
    const Step steps[] = {
        {"the subclass builds the first content", [] {}, "create A", "A"},
        {"another instance: new content first, then the old goes",
         [&] { selection.setSelectedInstance (&records.b.instance); }, "create B,delete A", "B"},
        {"nothing selected: content for the own instance", [&] { selection.setSelectedInstance (nullptr); },
         "create A,delete B", "A"},
        {"the own instance again still rebuilds", [&] { selection.setSelectedInstance (nullptr); },
         "create A,delete A", "A"},
        {"no content for an instance leaves it empty",
         [&] { selection.setSelectedInstance (&records.c.instance); }, "delete A", ""},
        {"select B", [&] { selection.setSelectedInstance (&records.b.instance); }, "create B", "B"},
        {"the selected instance leaves: content for the own instance",
         [&] { AudioPluginServer::disconnectPluginInstance (records.b.instance); }, "create A,delete B", "A"},
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.action();
        EXPECT_EQ (component.log.joinIntoString (","), juce::String (step.log));
        component.log.clear();

        auto* content = dynamic_cast<LoggedContent*> (component.getContentComponent());
        EXPECT_EQ (content != nullptr ? content->name : juce::String(), juce::String (step.shown));
        // Shown content must be the only child, visible, and filling the 300 by 200 bounds set in
        // FollowingComponent's constructor.
        EXPECT_EQ (component.getNumChildComponents(), content != nullptr ? 1 : 0);
        if (content != nullptr)
        {
            EXPECT_EQ (content->getParentComponent(), &component);
            EXPECT_TRUE (content->isVisible());
            EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
        }
    }

    // B left in the last step; rejoining it lets ConnectedRecords disconnect all three.
    AudioPluginServer::connectPluginInstance (records.b.instance, &ZolGlobalProcessor::create);
}
