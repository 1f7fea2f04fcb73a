/*
 * Tests the microphone setup panel: the technique chooser and the x, y, height and angle bars that
 * edit the group's stored MicrophoneArray. The helpers store arrays directly, as another editor
 * would, and act as the user through the chooser's menu or a bar's text box. After such a user
 * action they wait for the posted write, because the panel writes on a later pass of the message
 * loop rather than inside the action. WriteWatch sees writes the moment they happen, which lets
 * tests check their order and count. Other tests check room-driven bar ranges, techniques that are
 * no longer offered, group switches, layout and what the instances render.
 */
#include "parameters/FourCC.h"
#include "EditorFixture.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "engine/ZolAudioSignalPath.h"
#include "framework/CallbackListener.h"
#include "rooms/ZolRooms.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/MicrophoneSetup.h"
#include "ui/panels/MicrophoneSetupComponent.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

namespace
{
// Technique ids for MicrophoneSetup::forId. The test below shows that din and rai are stored ids
// that are absent from the chooser's list.
constexpr int ebs = 5, ortf = 9, ab60 = 2, xy90 = 11, decca = 1, ab200 = 14, nos = 6, din = 7, rai = 8;

/** Runs a callback on every write of some identifiers of one set, as the writes happen. */
struct WriteWatch : CallbackListener
{
    // Runs onWrite synchronously on each write of the listed ids in this set. It registers here
    // and unregisters in the destructor, so the set must outlive the watch.
    WriteWatch (PluginParameters& p, std::initializer_list<int> ids, std::function<void()> onWrite = {})
        : CallbackListener (ids, std::move (onWrite)), parameters (p)
    {
        parameters.addListener (this);
    }
    ~WriteWatch() override { parameters.getChangeBroadcaster().removeListener (this); }
    PluginParameters& parameters;
};

class MicrophoneSetupComponentTest : public EditorFixture
{
protected:
    static MicrophoneSetupComponent& panelOf (ZolUserInterface& editor)
    {
        return editor.getGroupControls().getMicrophoneSetup();
    }

    static MicrophoneArray storedArray (int group)
    {
        // Decodes the group's stored setup parameter into an array. An unset parameter decodes to
        // the default array that the first test checks.
        MicrophoneArray array;
        array.loadFromVar (groupParameters (group).getValue<juce::var> (ZOL::Microphone::Setup));
        return array;
    }

    static void write (int group, const Parameter& descriptor, const juce::var& value)
    {
        groupParameters (group).setValue (descriptor, value, juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
    }

    /** Stores an array of a technique at a place and direction, as another editor would. */
    static void storeArray (int group, int technique, Point3d position, Vector3d direction)
    {
        MicrophoneArray array;
        MicrophoneSetup::forId (technique).setup (array);
        array.position = position;
        array.direction = direction;
        write (group, ZOL::Microphone::Setup, array.toVar());
    }

    static juce::String shownTechnique (MicrophoneSetupComponent& panel)
    {
        auto& chooser = panel.getChooser();
        return chooser.getElementName (chooser.getCurrentIndex());
    }

    /** The user picks a technique from the chooser's menu; the panel writes when the loop runs. */
    static void choose (MicrophoneSetupComponent& panel, int technique, int group = 1)
    {
        // Menu item ids are the list index plus one, so the first technique is item 1. The wait
        // ends once the stored techniqueId matches.
        auto& chooser = panel.getChooser();
        const int index = chooser.techniqueIds.indexOf (technique);
        ASSERT_GE (index, 0) << technique;
        chooser.menuItemChosen (index + 1);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return storedArray (group).techniqueId == technique; }));
        AsyncParameterListener::handlePendingChangesNow();
    }

    /** The user types into a bar; the panel writes when the loop runs. */
    static void type (juce::Slider& bar, const juce::String& text)
    {
        // Uses the last Label child found as the slider's text box. Setting its text with a
        // synchronous notification makes the slider parse it, just as a typed entry would.
        juce::Label* box = nullptr;
        for (auto* child : bar.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        int writes = 0;
        // This watch is on group 1 only, so type waits correctly only while group 1 is shown.
        WriteWatch watch (groupParameters (1), {ZOL::Microphone::Setup.id}, [&] { ++writes; });
        box->setText (text, juce::sendNotificationSync);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return writes > 0; })) << text;
        AsyncParameterListener::handlePendingChangesNow();
    }
};

MixerChannelParameters channel (float gainDb, float pan, bool solo, bool mute)
{
    MixerChannelParameters c;
    c.gainDb = gainDb;
    c.pan = pan;
    c.solo = solo;
    c.mute = mute;
    return c;
}
} // namespace

TEST_F (MicrophoneSetupComponentTest, AVoidArrayShowsTheDefaultAndTheListHoldsTheOfferedTechniques)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& bars = panel.getPositionControls();
    EXPECT_EQ (shownTechnique (panel), "EBS");
    // With no array stored, the panel shows EBS at x 0, y -3, height 2.5 and angle 0.
    EXPECT_EQ (bars.xSlider.getTextFromValue (bars.xSlider.getValue()), "0.0m");
    EXPECT_EQ (bars.ySlider.getTextFromValue (bars.ySlider.getValue()), "-3.0m");
    EXPECT_EQ (bars.heightSlider.getTextFromValue (bars.heightSlider.getValue()), "2.5m");
    EXPECT_EQ (bars.angleSlider.getTextFromValue (bars.angleSlider.getValue()), "0deg");

    juce::StringArray names;
    for (int i = 0; i < panel.getChooser().getNumElements(); ++i)
        names.add (panel.getChooser().getElementName (i));
    // Fourteen techniques are offered, starting with EBS; the later test relies on that count.
    EXPECT_EQ (names, juce::StringArray ({"EBS", "NOS", "ORTF", "AB 30", "AB 60", "AB 90", "AB 120", "AB 200",
                                          "XY60", "XY90", "XY120", "Blumlein", "Decca Tree", "GHS"}));
}

TEST_F (MicrophoneSetupComponentTest, ATechniqueChangeKeepsTheMixerUnlessTheCapsuleCountChanges)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    const juce::Array<MixerChannelParameters> userMix{channel (-4.5f, 0.2f, true, false),
                                                      channel (2.0f, 0.9f, false, true)};
    struct Case
    {
        int from, to;
        juce::Array<float> gains;
        bool mixKept;
    };
    // Techniques with the same capsule count (2 to 2) keep the user's mix. A change of count
    // resets the gains to the new technique's own: three channels at 0, -6 and 0 dB, or two at 0
    // dB.
    for (const auto& c :
         {Case{ebs, ortf, {-4.5f, 2.0f}, true}, Case{ab60, xy90, {-4.5f, 2.0f}, true},
          Case{ortf, decca, {0.0f, -6.0f, 0.0f}, false}, Case{decca, nos, {0.0f, 0.0f}, false}})
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        const Point3d place{2.0f, 4.0f, 3.0f};
        const Vector3d facing{0.6f, 0.8f, 0.0f};
        storeArray (1, c.from, place, facing);
        // The group's scene follows the new array now, so that its own mixer update is done.
        ZolGlobalProcessor::getInstance()->getGroup (1)->getRenderPipeline().bringUpToDate();
        MicrophoneMixerParameters mix;
        mix.channels = userMix;
        // Fits the user mix to the capsule count, so the panel starts from a mix that matches the
        // stored array.
        mix.setNumChannels (storedArray (1).microphones.size());
        write (1, ZOL::MicrophoneMixer::Parameters, mix.toVar());

        // The panel's writes come first; the group's scene updates the mixer later, on its own tick.
        std::vector<int> writes;
        juce::var mixerWritten;
        WriteWatch mixerWrites (groupParameters (1), {ZOL::MicrophoneMixer::Parameters.id},
                                [&]
                                {
                                    // Only the first mixer write is captured, because the group's
                                    // scene may rewrite the mixer later on its own tick.
                                    if (writes.empty())
                                        mixerWritten = groupParameters (1).getValue<juce::var> (
                                            ZOL::MicrophoneMixer::Parameters);
                                    writes.push_back (ZOL::MicrophoneMixer::Parameters.id);
                                });
        WriteWatch arrayWrites (groupParameters (1), {ZOL::Microphone::Setup.id},
                                [&] { writes.push_back (ZOL::Microphone::Setup.id); });
        choose (panel, c.to);

        ASSERT_GE (writes.size(), 2u);
        // The panel must write the mixer before the array, and the first two writes must be
        // exactly those.
        EXPECT_EQ (std::vector<int> (writes.begin(), writes.begin() + 2),
                   (std::vector<int>{ZOL::MicrophoneMixer::Parameters.id, ZOL::Microphone::Setup.id}));
        const auto array = storedArray (1);
        MicrophoneArray expected;
        MicrophoneSetup::forId (c.to).setup (expected);
        // Only the capsules come from the new technique; the stored place and facing must survive
        // the change.
        EXPECT_EQ (array.microphones, expected.microphones);
        EXPECT_EQ (array.position, place);
        EXPECT_EQ (array.direction, facing);
        EXPECT_EQ (shownTechnique (panel), MicrophoneSetup::forId (c.to).getName());

        MicrophoneMixerParameters mixer;
        mixer.loadFromVar (mixerWritten);
        ASSERT_EQ (mixer.channels.size(), c.gains.size());
        for (int i = 0; i < c.gains.size(); ++i)
            EXPECT_EQ (mixer.channels[i].gainDb, c.gains[i]) << i;
        if (c.mixKept)
            EXPECT_EQ (mixer.channels, mix.channels);
        // Pans, solo and mute of the channels that remain stay, even when the gains are reset.
        for (int i = 0; i < juce::jmin (mixer.channels.size(), mix.channels.size()); ++i)
        {
            EXPECT_EQ (mixer.channels[i].pan, mix.channels[i].pan) << i;
            EXPECT_EQ (mixer.channels[i].solo, mix.channels[i].solo) << i;
            EXPECT_EQ (mixer.channels[i].mute, mix.channels[i].mute) << i;
        }
    }
}

TEST_F (MicrophoneSetupComponentTest, MovingTheArrayKeepsEveryCapsuleOnTheStage)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& x = panel.getPositionControls().xSlider;
    write (1, ZOL::Room::RoomID, fourCC ("CoHA"));
    // AB 200 at x 0, facing +y, in Concert Hall A.
    storeArray (1, ab200, {0.0f, 2.0f, 2.5f}, {0.0f, 1.0f, 0.0f});

    // Concert Hall A's stage is 20 m wide; AB 200's capsules sit 1 m either side of the array.
    const double halfStage = ZolRooms::getRoomForID (fourCC ("CoHA")).getStageDimensions().width / 2.0;
    // Typing 10 on a 20 m stage gives 10 - 1 = 9, so the outer capsule sits exactly at the edge.
    // -10 gives -9, and 3.5 is inside and kept.
    for (auto [text, expected] :
         {std::pair{"10", halfStage - 1.0}, {"-10", -(halfStage - 1.0)}, {"3.5", 3.5}})
    {
        type (x, text);
        const auto stored = storedArray (1);
        EXPECT_NEAR (stored.position.x, expected, 1.0e-5) << text;
        EXPECT_NEAR (x.getValue(), expected, 1.0e-5) << text;
        // Only x changes: y, the direction and the technique stay as stored.
        EXPECT_EQ (stored.position.y, 2.0f) << text;
        EXPECT_EQ (stored.direction, (Vector3d{0.0f, 1.0f, 0.0f})) << text;
        EXPECT_EQ (stored.techniqueId, ab200);
        for (const auto& m : stored.microphones)
        {
            // Each capsule's x (array x plus its offset) must lie within half the stage width.
            EXPECT_LE (std::abs (stored.position.x + m.offset.x), halfStage + 1.0e-5) << text;
        }
    }
}

TEST_F (MicrophoneSetupComponentTest, TheAngleBarTurnsTheArrayAndShowsItsDirection)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& angle = panel.getPositionControls().angleSlider;
    // The angle is in degrees clockwise from +y: 90 faces +x, 180 faces -y, and 30 gives (sin 30,
    // cos 30) = (0.5, 0.866).
    for (auto [text, direction] : {std::pair{"90", Vector3d{1.0f, 0.0f, 0.0f}},
                                   {"0", Vector3d{0.0f, 1.0f, 0.0f}},
                                   {"-90", Vector3d{-1.0f, 0.0f, 0.0f}},
                                   {"180", Vector3d{0.0f, -1.0f, 0.0f}},
                                   {"30", Vector3d{0.5f, 0.8660254f, 0.0f}}})
    {
        type (angle, text);
        const auto stored = storedArray (1).direction;
        EXPECT_NEAR (stored.x, direction.x, 1.0e-6) << text;
        EXPECT_NEAR (stored.y, direction.y, 1.0e-6) << text;
        EXPECT_EQ (stored.z, 0.0f) << text;
    }

    // The reverse mapping from direction to angle: (-0.5, -0.866) lies 150 degrees anticlockwise
    // from +y, so it shows as -150.
    for (auto [direction, shown] : {std::pair{Vector3d{0.0f, -1.0f, 0.0f}, 180.0},
                                    {Vector3d{1.0f, 0.0f, 0.0f}, 90.0},
                                    {Vector3d{-1.0f, 0.0f, 0.0f}, -90.0},
                                    {Vector3d{0.0f, 1.0f, 0.0f}, 0.0},
                                    {Vector3d{-0.5f, -0.8660254f, 0.0f}, -150.0}})
    {
        storeArray (1, ebs, {0.0f, -3.0f, 2.5f}, direction);
        // storeArray flushes, so the bar already shows the new angle here.
        EXPECT_EQ (angle.getValue(), shown) << shown;
    }

    // Moving the array keeps a direction the stage set finer than a degree (of unit length, as the stage
    // writes them).
    const float length = std::hypot (0.51f, 0.86f);
    const Vector3d fine{0.51f / length, 0.86f / length, 0.0f};
    storeArray (1, ebs, {0.0f, -3.0f, 2.5f}, fine);
    // Moving y must write the stored direction back unchanged, not one rebuilt from the bar's
    // whole-degree angle.
    type (panel.getPositionControls().ySlider, "1");
    EXPECT_EQ (storedArray (1).direction, fine);
}

TEST_F (MicrophoneSetupComponentTest, TheRoomSetsTheBarsRangesAndClampsTheShownPlaceWithoutWriting)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& bars = panel.getPositionControls();
    write (1, ZOL::Room::RoomID, fourCC ("FrFi"));
    // The room change sets new ranges. The array is stored far out, at x 20, y 25 and height 8.
    storeArray (1, ab200, {20.0f, 25.0f, 8.0f}, {0.0f, 1.0f, 0.0f});
    // Only the array counts: the group's scene rewrites the mixer on its own ticks after a room change.
    int writes = 0;
    WriteWatch watch (groupParameters (1), {ZOL::Microphone::Setup.id}, [&] { ++writes; });

    struct Case
    {
        int room;
        double x0, x1, y0, y1, h1;
        Point3d shown;
    };
    // The shown place is clamped to each room, with x pulled in by AB 200's 1 m offset. In CoHA x
    // shows 10 - 1 = 9 and y shows its top, 14.5. In Stdi x shows 7, y 8.5 and height 5. FrFi
    // holds the stored place, so it shows unchanged.
    for (const auto& c : {Case{fourCC ("CoHA"), -10.0, 10.0, -8.5, 14.5, 10.0, {9.0f, 14.5f, 8.0f}},
                          Case{fourCC ("FrFi"), -25.0, 25.0, -20.0, 30.0, 10.0, {20.0f, 25.0f, 8.0f}},
                          Case{fourCC ("Stdi"), -8.0, 8.0, -2.5, 8.5, 5.0, {7.0f, 8.5f, 5.0f}}})
    {
        write (1, ZOL::Room::RoomID, c.room);
        EXPECT_EQ (bars.xSlider.getRange(), juce::Range<double> (c.x0, c.x1)) << c.room;
        EXPECT_EQ (bars.ySlider.getRange(), juce::Range<double> (c.y0, c.y1)) << c.room;
        EXPECT_EQ (bars.heightSlider.getRange(), juce::Range<double> (0.0, c.h1)) << c.room;
        EXPECT_NEAR (bars.xSlider.getValue(), c.shown.x, 1.0e-5) << c.room;
        EXPECT_NEAR (bars.ySlider.getValue(), c.shown.y, 1.0e-5) << c.room;
        EXPECT_NEAR (bars.heightSlider.getValue(), c.shown.z, 1.0e-5) << c.room;
    }
    // Clamping affects only what is shown: after the loop runs, the array has no writes and its
    // stored position is still the original.
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (storedArray (1).position, (Point3d{20.0f, 25.0f, 8.0f}));
}

TEST_F (MicrophoneSetupComponentTest, AnArrayOfATechniqueNoLongerOfferedIsShownAsItIsUntilTheUserChooses)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& chooser = panel.getChooser();
    int writes = 0;
    WriteWatch watch (groupParameters (1), {ZOL::Microphone::Setup.id}, [&] { ++writes; });

    // Each technique that is not offered is stored twice: once over AB 60, and once over EBS, the
    // first offered technique.
    for (const int stored : {din, rai})
    {
        SCOPED_TRACE (stored);
        // From a technique other than the first offered, and from the first offered itself.
        for (const int before : {ab60, ebs})
        {
            storeArray (1, before, {0.0f, -3.0f, 2.5f}, {0.0f, 1.0f, 0.0f});
            writes = 0;
            storeArray (1, stored, {1.0f, -2.0f, 2.5f}, {0.0f, 1.0f, 0.0f});
            // The chooser shows the stored technique by name, even though it is not in the offered
            // list.
            EXPECT_EQ (shownTechnique (panel), MicrophoneSetup::forId (stored).getName());
            ASSERT_TRUE (dispatchMessagesPostedSoFar());
            AsyncParameterListener::handlePendingChangesNow();
            // The only write counted is the one made by storeArray; the panel itself adds none.
            EXPECT_EQ (writes, 1); // the test's own store
            EXPECT_EQ (storedArray (1).techniqueId, stored);
        }
        choose (panel, ebs);
        // Choosing EBS leaves the offered list at 14 entries, without the stored technique.
        EXPECT_EQ (chooser.techniqueIds.size(), 14);
        EXPECT_FALSE (chooser.techniqueIds.contains (stored));
        EXPECT_EQ (shownTechnique (panel), "EBS");
    }

    // A number no technique has shows EBS and stays.
    storeArray (1, ab60, {0.0f, -3.0f, 2.5f}, {0.0f, 1.0f, 0.0f});
    MicrophoneArray odd = storedArray (1);
    // 99 matches no technique, so the chooser shows EBS, and the stored id must still be 99
    // afterwards.
    odd.techniqueId = 99;
    write (1, ZOL::Microphone::Setup, odd.toVar());
    writes = 0;
    EXPECT_EQ (shownTechnique (panel), "EBS");
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_EQ (writes, 0);
    EXPECT_EQ (storedArray (1).techniqueId, 99);
}

TEST_F (MicrophoneSetupComponentTest, AGroupSwitchShowsTheNewGroupAtOnceWithoutWriting)
{
    auto& own = addProcessor (1);
    addProcessor (4);
    write (4, ZOL::Room::RoomID, fourCC ("Stdi"));
    storeArray (4, xy90, {-2.0f, 1.0f, 3.0f}, {-1.0f, 0.0f, 0.0f});
    auto& editor = openEditor (own);
    auto& panel = panelOf (editor);
    int writes = 0;
    WriteWatch four (groupParameters (4), {ZOL::Microphone::Setup.id}, [&] { ++writes; });
    WriteWatch one (groupParameters (1), {ZOL::Microphone::Setup.id}, [&] { ++writes; });

    editor.getGroupManager().selectGroup (4);
    auto& bars = panel.getPositionControls();
    // Group 4's technique, place, angle and Stdi range are shown right after the switch; the angle
    // of direction (-1, 0) shows as -90.
    EXPECT_EQ (shownTechnique (panel), "XY90");
    EXPECT_NEAR (bars.xSlider.getValue(), -2.0, 1.0e-5);
    EXPECT_EQ (bars.angleSlider.getValue(), -90.0);
    EXPECT_EQ (bars.xSlider.getRange(), juce::Range<double> (-8.0, 8.0));
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (writes, 0);
}

TEST (MicrophoneSetupComponentLayout, TheChooserTakesWhatTheBarsAndHeadlineLeave)
{
    // The pairs fit this rule: the panel height minus 74 is taken whole from 120 up, otherwise 68
    // from 68 up, otherwise 30. For example, 193 leaves 119 and gets 68, 142 leaves 68 and gets
    // 68, and 141 gets 30.
    for (auto [panelHeight, chooserHeight] :
         {std::pair{144, 68}, {106, 30}, {194, 120}, {193, 68}, {141, 30}, {142, 68}, {300, 226}})
        EXPECT_EQ (MicrophoneSetupComponent::chooserHeight (panelHeight), chooserHeight) << panelHeight;
}

TEST_F (MicrophoneSetupComponentTest, AChosenTechniqueIsWhatTheGroupsInstancesRender)
{
    auto& own = addProcessor (2);
    auto& other = addProcessor (2);
    for (auto* p : {&own, &other})
        p->prepareToPlay (48000.0, 256);
    auto& editor = openEditor (own);
    auto& panel = panelOf (editor);

    // The microphones of the frame the instance renders with, once one exists.
    const auto renderedCapsules = [] (ZolAudioProcessor& processor)
    {
        // One silent block runs so the instance picks up its current frame. The capsules are then
        // gathered from the frame's render sets without duplicates.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();
        processor.processBlock (buffer, midi);
        auto& chain = dynamic_cast<ZolAudioSignalPath&> (*processor.getSignalPath().getSignalPath());
        juce::Array<Microphone> capsules;
        if (auto* frame = chain.getRoomSimulator().getFrameManager().getCurrentFrame())
            for (auto& set : frame->renderSets)
                capsules.addIfNotAlreadyThere (set->microphone);
        return capsules;
    };

    MicrophoneArray ab;
    MicrophoneSetup::forId (ab200).setup (ab);
    // The test needs group 2 to start with capsules other than AB 200's, so a match can only come
    // from the choice below.
    ASSERT_NE (storedArray (2).microphones, ab.microphones);
    const auto abCapsules = [&] (ZolAudioProcessor& processor)
    {
        const auto capsules = renderedCapsules (processor);
        // A match needs the same count and every AB 200 capsule present, so leftover capsules from
        // the old technique would fail it.
        return capsules.size() == ab.microphones.size()
               && std::all_of (ab.microphones.begin(), ab.microphones.end(),
                               [&] (const Microphone& m) { return capsules.contains (m); });
    };
    EXPECT_FALSE (abCapsules (own));

    editor.getGroupManager().selectGroup (2);
    // The panel is switched to group 2 first, because choose waits on the stored array of the
    // group it is given.
    choose (panel, ab200, 2);
    for (auto* p : {&own, &other})
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return abCapsules (*p); }));
}

// A move of a bar is written when the message loop next runs; the group may be switched before that.
// The move was made in the old group and belongs to it: the new group's array is not touched.
TEST_F (MicrophoneSetupComponentTest, AMoveMadeBeforeAGroupSwitchIsNotWrittenToTheNewGroup)
{
    auto& own = addProcessor (1);
    addProcessor (4);
    storeArray (4, xy90, {-2.0f, 1.0f, 3.0f}, {-1.0f, 0.0f, 0.0f});
    auto& editor = openEditor (own);
    auto& panel = panelOf (editor);
    auto& bars = panel.getPositionControls();
    const auto groupFour = storedArray (4).toVar();
    const auto groupOne = storedArray (1).toVar();
    int writes = 0;
    WriteWatch four (groupParameters (4), {ZOL::Microphone::Setup.id}, [&] { ++writes; });
    WriteWatch one (groupParameters (1), {ZOL::Microphone::Setup.id}, [&] { ++writes; });

    bars.xSlider.setValue (4.0, juce::sendNotificationSync);
    // The move is only posted at this point; nothing has been written yet.
    ASSERT_TRUE (panel.getBinding().hasPostedEdit());
    editor.getGroupManager().selectGroup (4);
    // The moment the message loop would have delivered the move.
    panel.getBinding().deliverPostedEdit();
    EXPECT_EQ (writes, 0);
    // The posted move dropped after the switch must leave both groups' stored arrays exactly as
    // they were.
    EXPECT_TRUE (storedArray (4).toVar().equalsWithSameType (groupFour));
    EXPECT_TRUE (storedArray (1).toVar().equalsWithSameType (groupOne));

    // Made and delivered in one group, a move is written there.
    bars.xSlider.setValue (-3.0, juce::sendNotificationSync);
    // Delivered in the same group it was made in, the edit writes once and changes only group 4's
    // x.
    panel.getBinding().deliverPostedEdit();
    EXPECT_EQ (writes, 1);
    EXPECT_NEAR (storedArray (4).position.x, -3.0f, 1.0e-5f);
    EXPECT_TRUE (storedArray (1).toVar().equalsWithSameType (groupOne));
}
