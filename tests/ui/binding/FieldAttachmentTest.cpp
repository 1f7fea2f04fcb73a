#include "EditorFixture.h"
#include "WriteCounter.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SoundSourceArray.h"
#include "ui/binding/FieldAttachment.h"

#include <gtest/gtest.h>

namespace
{
RoomSimulatorSetup storedSetup (PluginParameters& set)
{
    RoomSimulatorSetup setup;
    setup.loadFromVar (set.getValue<juce::var> (ZOL::RoomSimulator::Setup));
    return setup;
}

SoundSourceArray storedSources (PluginParameters& set)
{
    SoundSourceArray array;
    array.loadFromVar (set.getValue<juce::var> (ZOL::SoundSource::Setup));
    return array;
}

/** A panel of the selected instance's module switches and a knob of its source array's x position. */
struct SwitchPanel
{
    explicit SwitchPanel (EditorContext& context)
        : binding (context, ParameterBinding::Target::selectedInstance(),
                   {&ZOL::RoomSimulator::Setup, &ZOL::SoundSource::Setup}),
          direct (binding, ZOL::RoomSimulator::Setup, directSwitch, &RoomSimulatorSetup::directSignalOn),
          early (binding, ZOL::RoomSimulator::Setup, earlySwitch, &RoomSimulatorSetup::earlyReflectionsOn,
                 ButtonAttachment::Shows::inverse),
          x (
              binding, ZOL::SoundSource::Setup, xKnob,
              [] (const SoundSourceArray& a) { return a.position.x; },
              [] (SoundSourceArray& a, double value) { a.position.x = (float) value; })
    {
        xKnob.setRange (-10.0, 10.0, 0.5);
        binding.refreshNow();
    }

    juce::ToggleButton directSwitch, earlySwitch;
    juce::Slider xKnob;
    ParameterBinding binding;
    FieldAttachment<RoomSimulatorSetup> direct, early;
    FieldAttachment<SoundSourceArray> x;
};

using FieldAttachmentTest = EditorFixture;
} // namespace

TEST_F (FieldAttachmentTest, AnEditChangesItsOwnFieldOfTheBlockAsStoredNow)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    auto& editor = openEditor (processor);
    SwitchPanel panel (editor.getContext());
    ASSERT_TRUE (panel.directSwitch.getToggleState());
    ASSERT_FALSE (panel.earlySwitch.getToggleState()) << "shows the inverse of the stored flag";

    // Stored since the panel last looked, with no notification yet: the panel still shows the old block.
    RoomSimulatorSetup meanwhile;
    meanwhile.directSignalPositioning = false;
    meanwhile.earlyReflectionsOn = false;
    meanwhile.reverbSetupValue = 0.25;
    set.setValue (ZOL::RoomSimulator::Setup, meanwhile.toVar(), juce::dontSendNotification);

    panel.directSwitch.triggerClick();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    auto expected = meanwhile;
    expected.directSignalOn = false;
    EXPECT_EQ (storedSetup (set), expected) << "the other fields as stored, not as the panel last saw them";
    EXPECT_FALSE (panel.directSwitch.getToggleState());

    // The early switch shows the inverse of its flag: shown off for the stored "on", a click turns it on
    // and stores the flag off.
    meanwhile.earlyReflectionsOn = true;
    set.setValue (ZOL::RoomSimulator::Setup, meanwhile.toVar(), juce::dontSendNotification);
    ASSERT_FALSE (panel.earlySwitch.getToggleState());
    panel.earlySwitch.triggerClick();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    expected = meanwhile;
    expected.earlyReflectionsOn = false;
    EXPECT_EQ (storedSetup (set), expected);

    SoundSourceArray moved;
    moved.loadFromVar ({});
    moved.position = {1.0f, 4.0f, 2.0f};
    moved.direction = {1.0f, 0.0f, 0.0f};
    set.setValue (ZOL::SoundSource::Setup, moved.toVar(), juce::dontSendNotification);
    panel.xKnob.setValue (-3.5, juce::sendNotificationSync);
    const auto written = storedSources (set);
    EXPECT_EQ (written.position, (Point3d{-3.5f, 4.0f, 2.0f}));
    EXPECT_EQ (written.direction, moved.direction);
}

TEST_F (FieldAttachmentTest, ARefreshShowsTheStoredFieldAndWritesNothing)
{
    auto& own = addProcessor();
    auto& other = addProcessor();
    auto& editor = openEditor (own);
    SwitchPanel panel (editor.getContext());
    auto& ownSet = own.getInstanceParameters();
    auto& otherSet = other.getInstanceParameters();

    RoomSimulatorSetup off;
    off.directSignalOn = false;
    off.earlyReflectionsOn = false;
    SoundSourceArray there;
    there.loadFromVar ({});
    there.position = {2.5f, 3.0f, 1.5f};
    otherSet.setValue (ZOL::RoomSimulator::Setup, off.toVar(), juce::sendNotification);
    otherSet.setValue (ZOL::SoundSource::Setup, there.toVar(), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();

    WriteCounter ownSetups (ownSet, {ZOL::RoomSimulator::Setup.id}),
        ownSources (ownSet, {ZOL::SoundSource::Setup.id}),
        otherSetups (otherSet, {ZOL::RoomSimulator::Setup.id}),
        otherSources (otherSet, {ZOL::SoundSource::Setup.id});
    const auto ownBefore = ownSet.getValue<juce::var> (ZOL::SoundSource::Setup);

    // A move to another instance, and a change stored there: each refresh shows it without a write.
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    EXPECT_FALSE (panel.directSwitch.getToggleState());
    EXPECT_TRUE (panel.earlySwitch.getToggleState());
    EXPECT_EQ (panel.xKnob.getValue(), 2.5);

    there.position.x = -4.0f;
    otherSet.setValue (ZOL::SoundSource::Setup, there.toVar(), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (panel.xKnob.getValue(), -4.0);
    ASSERT_TRUE (dispatchMessagesPostedSoFar());

    EXPECT_EQ (otherSources.calls, 1) << "only the test's own";
    EXPECT_EQ (otherSetups.calls, 0);
    EXPECT_EQ (ownSetups.calls + ownSources.calls, 0);
    EXPECT_EQ (ownSet.getValue<juce::var> (ZOL::SoundSource::Setup), ownBefore);
}

// The attachment writes at the click or the knob's move, not through the queue: the edit lands with the
// value it was made with in the set the binding was on, and a switch away and back before the loop runs
// only refreshes. An edit queued to read the control later would land in the other set or not at all.
TEST_F (FieldAttachmentTest, AnEditLandsInItsOwnSetAndASwitchAwayAndBackWritesNothing)
{
    auto& own = addProcessor();
    auto& other = addProcessor();
    auto& editor = openEditor (own);
    SwitchPanel panel (editor.getContext());
    auto& selection = *editor.getSelection();
    PluginParameters* const sets[] = {&own.getInstanceParameters(), &other.getInstanceParameters()};

    // Each set starts with fields of its own: a control still showing the other set would differ.
    RoomSimulatorSetup otherSetup;
    otherSetup.directSignalOn = false;
    otherSetup.earlyReflectionsOn = false;
    SoundSourceArray ownSources, otherSources;
    ownSources.loadFromVar ({});
    otherSources.loadFromVar ({});
    ownSources.position.x = 1.0f;
    otherSources.position.x = 2.5f;
    sets[0]->setValue (ZOL::RoomSimulator::Setup, RoomSimulatorSetup{}.toVar(), juce::sendNotification);
    sets[1]->setValue (ZOL::RoomSimulator::Setup, otherSetup.toVar(), juce::sendNotification);
    sets[0]->setValue (ZOL::SoundSource::Setup, ownSources.toVar(), juce::sendNotification);
    sets[1]->setValue (ZOL::SoundSource::Setup, otherSources.toVar(), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();

    const auto flag = [] (bool RoomSimulatorSetup::*field)
    {
        return [field] (const juce::var& v)
        {
            RoomSimulatorSetup setup;
            setup.loadFromVar (v);
            return setup.*field ? 1.0 : 0.0;
        };
    };
    // As a mouse click toggles it, at once (triggerClick() would wait for the loop).
    const auto click = [] (juce::Button& b)
    { b.setToggleState (!b.getToggleState(), juce::sendNotificationSync); };
    const auto toggled = [] (double before, int) { return 1.0 - before; };
    struct Case
    {
        const char* what;
        const Parameter& descriptor;
        std::function<void (int set)> edit;
        std::function<double (const juce::var&)> field;
        // The field as the edit in the set leaves it.
        std::function<double (double before, int set)> made;
        // The field's value as the control shows it.
        std::function<double()> shown;
    };
    const Case cases[] = {
        {"a switch of a flag", ZOL::RoomSimulator::Setup, [&] (int) { click (panel.directSwitch); },
         flag (&RoomSimulatorSetup::directSignalOn), toggled,
         [&] { return panel.directSwitch.getToggleState() ? 1.0 : 0.0; }},
        {"a switch of an inverse flag", ZOL::RoomSimulator::Setup, [&] (int) { click (panel.earlySwitch); },
         flag (&RoomSimulatorSetup::earlyReflectionsOn), toggled,
         [&] { return panel.earlySwitch.getToggleState() ? 0.0 : 1.0; }},
        {"a knob", ZOL::SoundSource::Setup,
         [&] (int set) { panel.xKnob.setValue (set == 0 ? -3.5 : 6.0, juce::sendNotificationSync); },
         [] (const juce::var& v)
         {
             SoundSourceArray array;
             array.loadFromVar (v);
             return (double) array.position.x;
         },
         [] (double, int set) { return set == 0 ? -3.5 : 6.0; }, [&] { return panel.xKnob.getValue(); }},
    };

    for (const auto& c : cases)
    {
        // Made in either set, the other one shown in between.
        for (int aimed : {0, 1})
        {
            SCOPED_TRACE (std::string (c.what) + (aimed == 0 ? ", own set" : ", other set"));
            const int away = 1 - aimed;
            selection.setSelectedInstance (&instanceOf (aimed == 0 ? own : other));
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            const juce::var before[] = {sets[0]->getValue<juce::var> (c.descriptor),
                                        sets[1]->getValue<juce::var> (c.descriptor)};
            WriteCounter aimedWrites (*sets[aimed], {c.descriptor.id}),
                awayWrites (*sets[away], {c.descriptor.id});

            c.edit (aimed);
            const auto expected = c.made (c.field (before[aimed]), aimed);
            EXPECT_EQ (aimedWrites.calls, 1) << "written at once";
            EXPECT_EQ (c.field (sets[aimed]->getValue<juce::var> (c.descriptor)), expected);

            selection.setSelectedInstance (&instanceOf (away == 0 ? own : other));
            EXPECT_EQ (c.shown(), c.field (before[away])) << "shows the set it moved to";
            selection.setSelectedInstance (&instanceOf (aimed == 0 ? own : other));
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            AsyncParameterListener::handlePendingChangesNow();

            EXPECT_EQ (aimedWrites.calls, 1) << "the refreshes wrote nothing";
            EXPECT_EQ (awayWrites.calls, 0);
            EXPECT_EQ (c.field (sets[aimed]->getValue<juce::var> (c.descriptor)), expected);
            EXPECT_TRUE (sets[away]->getValue<juce::var> (c.descriptor).equalsWithSameType (before[away]));
            EXPECT_EQ (c.shown(), expected);
        }
    }
}
