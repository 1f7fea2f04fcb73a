/*
 * Tests ParameterBinding, which ties a list of watched parameters to one parameter set chosen by a
 * Target and calls a refresh callback when that set changes or a watched value in it is written.
 * Each test builds a binding on an editor's context and then moves the selection, the shown group
 * or an instance's group, or writes values. It then flushes AsyncParameterListener or runs the
 * message loop, and checks which set getParameters returns and how many refreshes ran. It also
 * checks what HostEar heard and what the sets hold. Writes, gestures, view state, block updates
 * and posted edits all go through the binding itself.
 */
#include "parameters/FourCC.h"
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "HostEar.h"
#include "scene/SoundSourceArray.h"
#include "ui/binding/ParameterBinding.h"

#include <gtest/gtest.h>

namespace
{
// A new fixture object is made for each test, so refreshes starts at zero in every test.
class ParameterBindingTest : public EditorFixture
{
protected:
    // Watches only the one given parameter; the callback counts refreshes instead of updating
    // controls, so a test reads refreshes to see when the binding re-read its set.
    std::unique_ptr<ParameterBinding> bind (ZolUserInterface& editor, ParameterBinding::Target target,
                                            const Parameter& watched)
    {
        return std::make_unique<ParameterBinding> (editor.getContext(), target,
                                                   std::initializer_list<const Parameter*>{&watched},
                                                   [this] { ++refreshes; });
    }

    // Counts refresh callbacks of every binding made through bind; the first test shows that
    // building a binding already counts one.
    int refreshes = 0;
};
} // namespace

TEST_F (ParameterBindingTest, AnInstancePanelFollowsTheSelectionAndHearsOnlyTheSelectedInstance)
{
    auto& own = addProcessor();
    auto& other = addProcessor();
    auto& editor = openEditor (own);
    auto binding = bind (editor, ParameterBinding::Target::selectedInstance(), ZOL::PluginInstance::Name);
    EXPECT_EQ (refreshes, 1) << "reads its values once when built";
    EXPECT_EQ (binding->getParameters(), &own.getInstanceParameters());

    // A selection change refreshes synchronously, without a flush of pending parameter changes.
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    EXPECT_EQ (refreshes, 2) << "refreshes at once on the new instance";
    EXPECT_EQ (binding->getParameters(), &other.getInstanceParameters());

    own.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "left", juce::sendNotification);
    other.getInstanceParameters().setValue (ZOL::PluginInstance::Mute, true, juce::sendNotification);
    // Flushing makes the queued change notifications run now, so the count below is exact. Neither
    // write counts: one went to the set the binding left, the other to a parameter it does not
    // watch.
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 2) << "the old instance, and a parameter nobody watches";

    // Both writes happen before the flush, so they reach the binding as one pending change: the
    // count moves from 2 to 3, not 4, and the value read is the later one.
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
    auto binding = bind (editor, ParameterBinding::Target::selectedGroup(), ZOL::Room::RoomID);
    // With only the editor's own processor, the group panel starts on group 1.
    EXPECT_EQ (binding->getParameters(), &groupParameters (1));

    // The binding moves to group 3 and refreshes at once, so refreshes goes from 1 to 2.
    editor.getGroupManager().selectGroup (3);
    EXPECT_EQ (binding->getParameters(), &groupParameters (3));
    EXPECT_EQ (refreshes, 2);

    // Group 1 is no longer bound, so this write adds no refresh.
    groupParameters (1).setValue (ZOL::Room::RoomID, fourCC ("Cath"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 2);
    // A write through the binding goes to the set it now points at, group 3, and comes back as a
    // watched change: refreshes becomes 3.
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
    auto binding =
        bind (editor, ParameterBinding::Target::selectedInstance(), ZOL::PluginInstance::OutputGain);
    // HostEar records the host calls of this processor as text; take returns what was heard since
    // the last take.
    HostEar host (processor);

    // Without beginGesture the write is wrapped in a begin and an end of its own.
    binding->setValue (ZOL::PluginInstance::OutputGain, -6.0);
    EXPECT_EQ (host.take(), "begin 4, value 4, end 4") << "a single write is a gesture of its own";
    EXPECT_NEAR (processor.getInstanceParameters().getValue<double> (ZOL::PluginInstance::OutputGain), -6.0,
                 1.0e-4);

    // Inside an explicit gesture, each write is one value entry between a single begin and a
    // single end.
    binding->beginGesture (ZOL::PluginInstance::OutputGain);
    binding->setValue (ZOL::PluginInstance::OutputGain, -7.0);
    binding->setValue (ZOL::PluginInstance::OutputGain, -8.0);
    binding->endGesture (ZOL::PluginInstance::OutputGain);
    EXPECT_EQ (host.take(), "begin 4, value 4, value 4, end 4");

    // The test expects no host traffic for Mute, while the value still reaches the instance's
    // parameter set.
    binding->beginGesture (ZOL::PluginInstance::Mute);
    binding->setValue (ZOL::PluginInstance::Mute, true);
    binding->endGesture (ZOL::PluginInstance::Mute);
    EXPECT_EQ (host.take(), "");
    EXPECT_TRUE (processor.getInstanceParameters().getValue<bool> (ZOL::PluginInstance::Mute));

    // A drag cut short by another selection ends its gesture on the instance it began on.
    auto& other = addProcessor();
    // The gesture begun here is left open; the selection change must end it on the processor it
    // began on, giving begin and end with no value between.
    binding->beginGesture (ZOL::PluginInstance::OutputGain);
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    EXPECT_EQ (host.take(), "begin 4, end 4");
}

TEST_F (ParameterBindingTest, ARefreshNeverWritesAParameter)
{
    auto& processor = addProcessor();
    auto& editor = openEditor (processor);
    // Declared before it is made so that the refresh lambda can capture it by reference.
    std::unique_ptr<ParameterBinding> binding;
    bool writeBack = false;
    binding = std::make_unique<ParameterBinding> (
        editor.getContext(), ParameterBinding::Target::selectedInstance(),
        std::initializer_list<const Parameter*>{&ZOL::PluginInstance::Name},
        [&]
        {
            // A control refreshed with notification would call straight back into its write.
            if (writeBack)
                binding->setValue (ZOL::PluginInstance::Name, "written back");
        });

    // Set only after construction, so the refresh run while building does not try to write.
    writeBack = true;
    processor.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "cellos", juce::sendNotification);
    // Made before the flush so that the assertion raised by the write inside the refresh is
    // counted instead of failing the test.
    const AssertionCatcher::Expected expected;
    AsyncParameterListener::handlePendingChangesNow();
    // The value stays "cellos": the write attempted from inside the refresh did not take place.
    EXPECT_EQ (processor.getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Name),
               "cellos");
#if JUCE_LOG_ASSERTIONS
    EXPECT_EQ (expected.seen(), 1) << "and says so where the fault is";
#endif
}

TEST_F (ParameterBindingTest, AnInstancesGroupIsFollowedWhenTheInstanceChangesGroup)
{
    auto& own = addProcessor();
    auto& other = addProcessor (2);
    auto& editor = openEditor (own);
    // The target is the group of another processor, which starts in group 2.
    auto binding = bind (editor, ParameterBinding::Target::groupOf (instanceOf (other)), ZOL::Room::RoomID);
    EXPECT_EQ (binding->getParameters(), &groupParameters (2));
    EXPECT_EQ (refreshes, 1);

    // Moving that instance to group 5 moves the binding and refreshes: 1 becomes 2.
    setGroup (other, 5);
    EXPECT_EQ (binding->getParameters(), &groupParameters (5));
    EXPECT_EQ (refreshes, 2);
    // A damaged group number is group 1, as everywhere else.
    setGroup (other, 99);
    // The move to group 1 refreshes too (3); the write to group 5 below then adds nothing, and
    // only the write to group 1 brings it to 4.
    EXPECT_EQ (binding->getParameters(), &groupParameters (1));

    groupParameters (5).setValue (ZOL::Room::RoomID, fourCC ("Cath"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 3) << "the group it left is not watched";
    groupParameters (1).setValue (ZOL::Room::RoomID, fourCC ("Chur"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (refreshes, 4);
}

TEST_F (ParameterBindingTest, GroupWritesTellTheOwnInstancesHostViewStateDoesNot)
{
    auto& own = addProcessor();
    auto& editor = openEditor (own);
    HostEar host (own);
    // With one processor the selected group is group 1.
    auto binding = bind (editor, ParameterBinding::Target::selectedGroup(), ZOL::Room::RoomID);

    // A group value written through the binding counts once as a project change for the own
    // processor.
    binding->setValue (ZOL::Room::RoomID, fourCC ("Chur"));
    EXPECT_EQ (host.projectChanges, 1);
    // View state is stored into the group set with no further project change and no host parameter
    // traffic.
    binding->storeViewState (ZOL::UserInterface::Zoom, 35);
    EXPECT_EQ (host.projectChanges, 1);
    EXPECT_EQ (groupParameters (1).getValue<int> (ZOL::UserInterface::Zoom), 35);
    EXPECT_EQ (host.take(), "") << "no host parameter moved";
}

// A block value is edited field by field: what others stored since the panel's last refresh stays.
TEST_F (ParameterBindingTest, ABlockEditReadsTheStoredBlockBeforeItWrites)
{
    auto& own = addProcessor();
    auto& editor = openEditor (own);
    auto binding =
        bind (editor, ParameterBinding::Target::instance (instanceOf (own)), ZOL::SoundSource::Setup);
    SoundSourceArray shown;
    shown.position = {1.0f, 2.0f, 3.0f};

    SoundSourceArray stored;
    stored.position = {-4.0f, 5.0f, 1.5f};
    stored.direction = {1.0f, 0.0f, 0.0f};
    // Stored without notification, so the binding does not refresh and still has the older shown
    // value, as when another writer stored it since.
    own.getInstanceParameters().setValue (ZOL::SoundSource::Setup, stored.toVar(),
                                          juce::dontSendNotification);

    // update starts from the stored block, not from shown, applies the edit and stores the result.
    // Stored position (-4, 5, 1.5) with x set to 0.5 gives (0.5, 5, 1.5), and the stored direction
    // stays. The returned block equals what was stored.
    const auto written = binding->update (ZOL::SoundSource::Setup, shown,
                                          [] (SoundSourceArray& array) { array.position.x = 0.5f; });
    SoundSourceArray result;
    result.loadFromVar (own.getInstanceParameters().getValue<juce::var> (ZOL::SoundSource::Setup));
    EXPECT_EQ (result.position, (Point3d{0.5f, 5.0f, 1.5f}));
    EXPECT_EQ (result.direction, (Vector3d{1.0f, 0.0f, 0.0f}));
    EXPECT_TRUE (written.toVar().equalsWithSameType (result.toVar()));

    // A stored value that is no array keeps the one shown.
    own.getInstanceParameters().setValue (ZOL::SoundSource::Setup, "damaged", juce::dontSendNotification);
    // Here the stored value cannot be read as an array, so the edit starts from shown (1, 2, 3),
    // and y set to -1 gives (1, -1, 3).
    binding->update (ZOL::SoundSource::Setup, shown,
                     [] (SoundSourceArray& array) { array.position.y = -1.0f; });
    result.loadFromVar (own.getInstanceParameters().getValue<juce::var> (ZOL::SoundSource::Setup));
    EXPECT_EQ (result.position, (Point3d{1.0f, -1.0f, 3.0f}));
}

// Edits queued for the message loop are made once, in the set they were queued for.
TEST_F (ParameterBindingTest, QueuedEditsAreMadeOnceAndOnlyInTheirSet)
{
    auto& own = addProcessor();
    auto& editor = openEditor (own);
    auto binding = bind (editor, ParameterBinding::Target::selectedGroup(), ZOL::Room::RoomID);
    int made = 0;
    // Three posts before the loop runs are expected to run the edit once: made ends at 1.
    for (int i = 0; i < 3; ++i)
        binding->post ([&] { ++made; });
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !binding->hasPostedEdit(); }));
    EXPECT_EQ (made, 1) << "several before the loop runs give one";

    // This post is aimed at group 1; once group 2 is selected, the delivered edit is dropped and
    // made stays 1.
    binding->post ([&] { ++made; });
    editor.getGroupManager().selectGroup (2);
    binding->deliverPostedEdit();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_EQ (made, 1) << "made in group 1, dropped in group 2";
}

// A refresh that comes while a move is queued (the poll found another change) makes the move first,
// rather than setting the control back and then writing the old place.
TEST_F (ParameterBindingTest, ARefreshMakesAQueuedEditBeforeItReads)
{
    auto& own = addProcessor();
    auto& editor = openEditor (own);
    int shown = 0;
    // Null during construction, so the refresh run by the constructor sets shown to 0 instead of
    // reading through the binding.
    ParameterBinding* bound = nullptr;
    ParameterBinding binding (editor.getContext(), ParameterBinding::Target::selectedGroup(),
                              {&ZOL::Room::RoomID, &ZOL::Room::SeatingPlan},
                              [&]
                              { shown = bound != nullptr ? bound->getValue<int> (ZOL::Room::RoomID) : 0; });
    bound = &binding;
    auto& group = *binding.getParameters();

    // Stands for a control moved to 3. The posted edit writes whatever shown holds when it runs,
    // so a refresh that ran first would reset shown to the stored value and write that back.
    shown = 3;
    binding.post ([&] { binding.setValue (ZOL::Room::RoomID, shown); });
    // A change to the other watched parameter makes a refresh pending while the edit is still
    // queued.
    group.setValue (ZOL::Room::SeatingPlan, 2, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());

    // RoomID holds 3 and shown reads 3 back, so the queued edit ran before the refresh read the
    // set, and nothing is left queued.
    EXPECT_EQ (group.getValue<int> (ZOL::Room::RoomID), 3);
    EXPECT_EQ (shown, 3);
    EXPECT_FALSE (binding.hasPostedEdit());
}
