/*
 * Tests ParameterBinding, which points a panel at one parameter set, either the selected
 * instance's or the shown group's, through the editor's selection and group manager, and calls a
 * refresh callback when one of its watched parameters changes. The fixture's bind helper builds a
 * binding that watches one parameter and counts refreshes. The tests check that the binding
 * follows selection and group changes and refreshes at once, ignores other sets and unwatched
 * parameters, and turns several queued writes into one refresh. They also check that host-visible
 * parameters are written inside a host gesture while others are not, and that a write made from
 * inside a refresh is refused.
 */
#include "framework/FourCC.h"
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "HostEar.h"
#include "ui/ParameterBinding.h"

#include <gtest/gtest.h>

namespace
{
class ParameterBindingTest : public EditorFixture
{
protected:
    // Binds against the editor's own selection and group manager; the refresh callback only
    // counts, so tests can assert how often it ran.
    std::unique_ptr<ParameterBinding> bind (ZolUserInterface& editor, ParameterBinding::Target target,
                                            const Parameter& watched)
    {
        return std::make_unique<ParameterBinding> (target, *editor.getSelection(), editor.getGroupManager(),
                                                   std::initializer_list<const Parameter*>{&watched},
                                                   [this] { ++refreshes; });
    }

    int refreshes = 0;
};
} // namespace

TEST_F (ParameterBindingTest, AnInstancePanelFollowsTheSelectionAndHearsOnlyTheSelectedInstance)
{
    auto& own = addProcessor();
    auto& other = addProcessor();
    auto& editor = openEditor (own);
    auto binding = bind (editor, ParameterBinding::Target::selectedInstance, ZOL::PluginInstance::Name);
    // The constructor refreshes once itself, so a panel shows values before any change arrives.
    EXPECT_EQ (refreshes, 1) << "reads its values once when built";
    EXPECT_EQ (binding->getParameters(), &own.getInstanceParameters());

    // Switching instance swaps the set and refreshes synchronously, without waiting for the
    // message loop.
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    EXPECT_EQ (refreshes, 2) << "refreshes at once on the new instance";
    EXPECT_EQ (binding->getParameters(), &other.getInstanceParameters());

    // A watched parameter on the instance no longer selected, and an unwatched one on the selected
    // instance: neither may refresh.
    own.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "left", juce::sendNotification);
    other.getInstanceParameters().setValue (ZOL::PluginInstance::Mute, true, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 2) << "the old instance, and a parameter nobody watches";

    // Both writes are queued and handled in one flush, so the panel refreshes once and reads the
    // later value.
    other.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "violins", juce::sendNotification);
    other.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "violas", juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 3) << "two writes, one refresh";
    EXPECT_EQ (binding->getValue<juce::String> (ZOL::PluginInstance::Name), "violas");

    // The selected instance leaves: the panel moves back to the editor's own instance.
    removeProcessor (other);
    EXPECT_EQ (binding->getParameters(), &own.getInstanceParameters());
}

TEST_F (ParameterBindingTest, AGroupPanelFollowsTheShownGroup)
{
    auto& editor = openEditor (addProcessor());
    // A group binding starts on group 1, the group a new editor shows.
    auto binding = bind (editor, ParameterBinding::Target::selectedGroup, ZOL::Room::RoomID);
    EXPECT_EQ (binding->getParameters(), &groupParameters (1));

    // Selecting group 3 moves the binding to that set and refreshes at once, bringing the count to
    // 2.
    editor.getGroupManager().selectGroup (3);
    EXPECT_EQ (binding->getParameters(), &groupParameters (3));
    EXPECT_EQ (refreshes, 2);

    // A write to group 1, which is no longer shown, must leave the count unchanged.
    groupParameters (1).setValue (ZOL::Room::RoomID, fourCC ("Cath"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 2);
    // The binding writes to the set it shows, group 3, and that write comes back as a refresh like
    // any other; group 1 keeps its value.
    binding->setValue (ZOL::Room::RoomID, fourCC ("Chur"));
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 3);
    EXPECT_EQ (groupParameters (3).getValue<int> (ZOL::Room::RoomID), fourCC ("Chur"));
    EXPECT_EQ (groupParameters (1).getValue<int> (ZOL::Room::RoomID), fourCC ("Cath"));
}

TEST_F (ParameterBindingTest, HostParametersAreWrittenThroughTheHostInsideAGestureOthersWithout)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    auto binding = bind (editor, ParameterBinding::Target::selectedInstance, ZOL::PluginInstance::OutputGain);
    HostEar host (processor);

    // Without an explicit gesture, one write is wrapped in a begin and end of its own.
    binding->setValue (ZOL::PluginInstance::OutputGain, -6.0);
    EXPECT_EQ (host.take(), "begin 4, value 4, end 4") << "a single write is a gesture of its own";
    EXPECT_NEAR (processor.getInstanceParameters().getValue<double> (ZOL::PluginInstance::OutputGain), -6.0,
                 1.0e-4);

    // An explicit gesture puts one begin and one end around any number of writes.
    binding->beginGesture (ZOL::PluginInstance::OutputGain);
    binding->setValue (ZOL::PluginInstance::OutputGain, -7.0);
    binding->setValue (ZOL::PluginInstance::OutputGain, -8.0);
    binding->endGesture (ZOL::PluginInstance::OutputGain);
    EXPECT_EQ (host.take(), "begin 4, value 4, value 4, end 4");

    // Mute is written to the set, but the host hears nothing, gesture calls included.
    binding->beginGesture (ZOL::PluginInstance::Mute);
    binding->setValue (ZOL::PluginInstance::Mute, true);
    binding->endGesture (ZOL::PluginInstance::Mute);
    EXPECT_EQ (host.take(), "");
    EXPECT_TRUE (processor.getInstanceParameters().getValue<bool> (ZOL::PluginInstance::Mute));

    // A drag cut short by another selection ends its gesture on the instance it began on.
    auto& other = addProcessor();
    // Changing the selection mid-gesture ends the gesture on the instance it began on, which is
    // the processor HostEar listens to.
    binding->beginGesture (ZOL::PluginInstance::OutputGain);
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    EXPECT_EQ (host.take(), "begin 4, end 4");
}

TEST_F (ParameterBindingTest, ARefreshNeverWritesAParameter)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    std::unique_ptr<ParameterBinding> binding;
    bool writeBack = false;
    // The refresh callback here writes back through the binding while writeBack is set, as a
    // control refreshed with notification would.
    binding = std::make_unique<ParameterBinding> (
        ParameterBinding::Target::selectedInstance, *editor.getSelection(), editor.getGroupManager(),
        std::initializer_list<const Parameter*>{&ZOL::PluginInstance::Name},
        [&]
        {
            // A control refreshed with notification would call straight back into its write.
            if (writeBack)
                binding->setValue (ZOL::PluginInstance::Name, "written back");
        });

    // Set only after construction, so the constructor's first refresh does not write.
    writeBack = true;
    processor.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "cellos", juce::sendNotification);
    // Expects an assertion from the refused write; it is counted only when JUCE logs assertions.
    const AssertionCatcher::Expected expected;
    AsyncParameterListener::handlePendingChangesNow();
    // The value stays as the outside write left it, showing the write from inside the refresh was
    // refused.
    EXPECT_EQ (processor.getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Name),
               "cellos");
#if JUCE_LOG_ASSERTIONS
    EXPECT_EQ (expected.seen(), 1) << "and says so where the fault is";
#endif
}
