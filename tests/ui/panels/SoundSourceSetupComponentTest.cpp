/*
 * Tests the sound source set-up panel of one instance: the width and directivity knobs, the
 * position bars and the air absorption knob and switch. It checks how these read and write the
 * instance's SoundSource and AirAbsorption parameters and how the bars follow the stage of the
 * group's room. The fixture's helpers read stored values back from the parameter set and set
 * controls with synchronous notification. For position bars they first handle pending changes and
 * then dispatch the message loop. Several tests store a value without notification before a user
 * action, so the panel must build its write from what is stored, not from what it last saw.
 */
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "WriteCounter.h"
#include "engine/AirAbsorptionParameters.h"
#include "parameters/FourCC.h"
#include "rooms/ZolRooms.h"
#include "scene/SoundSourceArray.h"
#include "ui/panels/SoundSourceSetupComponent.h"

#include <gtest/gtest.h>

namespace
{
class SoundSourceSetupTest : public EditorFixture
{
protected:
    // Decodes the stored var into a fresh array on each call, so every check sees the latest
    // write.
    static SoundSourceArray storedArray (PluginParameters& set)
    {
        SoundSourceArray array;
        array.loadFromVar (set.getValue<juce::var> (ZOL::SoundSource::Setup));
        return array;
    }

    static AirAbsorptionParameters storedAir (PluginParameters& set)
    {
        return AirAbsorptionParameters::fromVar (set.getValue<juce::var> (ZOL::RoomSimulator::AirAbsorption));
    }

    /** The user turns a knob. */
    static void turn (juce::Slider& knob, double value) { knob.setValue (value, juce::sendNotificationSync); }

    /** The user moves a bar of the position block; the block reports on the message loop. The poll
        takes what earlier writes left first: run while the move's report is still queued, it would show
        the stored place again before the report reads the bar. */
    static void move (juce::Slider& bar, double value)
    {
        AsyncParameterListener::handlePendingChangesNow();
        bar.setValue (value, juce::sendNotificationSync);
        // The bar's report only runs when the message loop is dispatched, so nothing is stored
        // before this.
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
    }
};

// Compares each axis with a tolerance of 1e-6 and labels any failure with what.
void expectNear (const Vector3d& v, const Vector3d& expected, const juce::String& what)
{
    EXPECT_NEAR (v.x, expected.x, 1.0e-6) << what;
    EXPECT_NEAR (v.y, expected.y, 1.0e-6) << what;
    EXPECT_NEAR (v.z, expected.z, 1.0e-6) << what;
}
} // namespace

TEST_F (SoundSourceSetupTest, ANewInstanceShowsOneSourceHalfwayToCardioidAtTheDefaultPlace)
{
    auto& processor = addProcessor();
    SoundSourceSetupComponent panel (contextFor (processor), instanceOf (processor));
    auto& bars = panel.getPositionControls();
    EXPECT_EQ (panel.getWidthKnob().getTextFromValue (panel.getWidthKnob().getValue()), "0.00m");
    EXPECT_EQ (panel.getDirectivityKnob().getTextFromValue (panel.getDirectivityKnob().getValue()), "0.50");
    EXPECT_NEAR (bars.xSlider.getValue(), 0.0, 1.0e-6);
    EXPECT_NEAR (bars.ySlider.getValue(), 3.0, 1.0e-6);
    EXPECT_NEAR (bars.heightSlider.getValue(), 1.5, 1.0e-6);
    EXPECT_NEAR (bars.angleSlider.getValue(), 0.0, 1.0e-6);
}

TEST_F (SoundSourceSetupTest, WidthAndDirectivityRewriteTheSourcesAndKeepWhereTheStageLeftTheArray)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    SoundSourceSetupComponent panel (contextFor (processor), instanceOf (processor));

    SoundSourceArray three;
    three.sources.add ({{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.1f}});
    three.sources.add ({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.2f}});
    three.sources.add ({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.3f}});
    three.position = {2.0f, 4.0f, 1.5f};
    // Three sources at x -1, 0 and 1, so the width knob has no single pair to read.
    set.setValue (ZOL::SoundSource::Setup, three.toVar(), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (panel.getWidthKnob().getValue(), 0.0) << "three sources have no width";
    // The knob shows twice the first source's directivity: 2 × 0.1 gives 0.2, whatever the other
    // two hold.
    EXPECT_NEAR (panel.getDirectivityKnob().getValue(), 0.2, 1.0e-6) << "twice the first source's";

    // Every source gets the knob's half, and the count stays.
    turn (panel.getDirectivityKnob(), 1.0);
    auto written = storedArray (set);
    ASSERT_EQ (written.sources.size(), 3);
    for (const auto& source : written.sources)
        EXPECT_EQ (source.directivity.value, 0.5f);

    // The stage moves the array; the panel has not seen it when the user turns the width.
    auto moved = written;
    moved.position = {-3.0f, 5.0f, 1.5f};
    moved.direction = {1.0f, 0.0f, 0.0f};
    set.setValue (ZOL::SoundSource::Setup, moved.toVar(), juce::dontSendNotification);

    // A width of 2 gives a pair at x -1 and 1, each at half the width from the centre, keeping
    // directivity 0.5.
    turn (panel.getWidthKnob(), 2.0);
    written = storedArray (set);
    ASSERT_EQ (written.sources.size(), 2);
    const SoundSource expectedPair[] = {{{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.5f}},
                                        {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.5f}}};
    EXPECT_EQ (written.sources[0], expectedPair[0]);
    EXPECT_EQ (written.sources[1], expectedPair[1]);
    EXPECT_EQ (written.position, moved.position);
    EXPECT_EQ (written.direction, moved.direction);

    // Directivity 0.5 stores 0.25 per source, and width 0 leaves one source at the origin.
    turn (panel.getDirectivityKnob(), 0.5);
    turn (panel.getWidthKnob(), 0.0);
    written = storedArray (set);
    ASSERT_EQ (written.sources.size(), 1);
    EXPECT_EQ (written.sources[0], (SoundSource{{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.25f}}));
    EXPECT_EQ (written.position, moved.position);

    // An empty array shows as cardioid, directivity 1, at width 0.
    set.setValue (ZOL::SoundSource::Setup, SoundSourceArray().toVar(), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (panel.getDirectivityKnob().getValue(), 1.0) << "no sources: cardioid";
    EXPECT_EQ (panel.getWidthKnob().getValue(), 0.0);
}

TEST_F (SoundSourceSetupTest, TheAngleBarFacesTheArrayAndReadsItsDirectionBack)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    SoundSourceSetupComponent panel (contextFor (processor), instanceOf (processor));
    auto& angle = panel.getPositionControls().angleSlider;
    const float half = std::sqrt (0.5f);
    struct Case
    {
        double degrees;
        Vector3d direction;
    };
    // The cases give direction (-sin a, -cos a, 0) for angle a. For example, 90 degrees faces -x
    // and 180 degrees faces +y.
    for (const auto& c : {Case{0.0, {0.0f, -1.0f, 0.0f}}, Case{90.0, {-1.0f, 0.0f, 0.0f}},
                          Case{-90.0, {1.0f, 0.0f, 0.0f}}, Case{180.0, {0.0f, 1.0f, 0.0f}},
                          Case{45.0, {-half, -half, 0.0f}}, Case{-135.0, {half, half, 0.0f}}})
    {
        const auto what = juce::String (c.degrees) + " degrees";
        // Moving to the value the bar already holds would report nothing, so the bar first goes to
        // 1 for the 0 case and to 0 for every other case.
        move (angle, c.degrees == 0.0 ? 1.0 : 0.0); // a move away first, so that every case is a move
        move (angle, c.degrees);
        expectNear (storedArray (set).direction, c.direction, what);

        // The bar shows something else; the stored direction then arrives again. The move's own change
        // may already have been handled on the message loop, so the read-back comes from this write.
        angle.setValue (c.degrees + 7.0, juce::dontSendNotification);
        // Rewriting the same stored array with notification makes the panel read the direction
        // back onto the bar, away from the +7 offset.
        set.setValue (ZOL::SoundSource::Setup, storedArray (set).toVar(), juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_NEAR (angle.getValue(), c.degrees, 1.0e-4) << what << " read back";
        // angleOfDirection inverts the mapping: each case's direction gives back its degrees.
        EXPECT_NEAR (SoundSourceSetupComponent::angleOfDirection (c.direction), c.degrees, 1.0e-4) << what;
    }
}

// The x bar must span the stage of the group's room, clamp moves beyond it, and follow a new room
// or group without storing the clamped place.
TEST_F (SoundSourceSetupTest, ThePositionIsKeptOnTheStageOfTheGroupsRoomWithoutWritingWhatItShows)
{
    auto& processor = addProcessor (2);
    auto& set = processor.getInstanceParameters();
    groupParameters (2).setValue (ZOL::Room::RoomID, fourCC ("CoHA"), juce::sendNotification);
    SoundSourceSetupComponent panel (contextFor (processor), instanceOf (processor));
    auto& x = panel.getPositionControls().xSlider;
    const auto hall = ZolRooms::getRoomForID (fourCC ("CoHA")).getStageDimensions();
    const auto chamber = ZolRooms::getRoomForID (fourCC ("Cham")).getStageDimensions();
    ASSERT_LT (chamber.width, hall.width);
    // The x bar runs up to half the stage width.
    EXPECT_EQ (x.getMaximum(), hall.width / 2);

    // Beyond the stage: the bar comes back to the edge and the edge is written.
    move (x, hall.width / 2);
    // A move to the full width is clamped, and half the width is what is stored.
    move (x, hall.width);
    EXPECT_NEAR (storedArray (set).position.x, hall.width / 2, 1.0e-5);

    WriteCounter writes (set, {ZOL::SoundSource::Setup.id});
    // The narrower chamber stage pulls the shown x in to its own edge, while the stored x stays at
    // the hall's edge.
    groupParameters (2).setValue (ZOL::Room::RoomID, fourCC ("Cham"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (x.getMaximum(), chamber.width / 2);
    EXPECT_NEAR (x.getValue(), chamber.width / 2, 1.0e-5);
    EXPECT_EQ (writes.calls, 0) << "the clamped place is shown, not stored";

    // The instance moves to group 1, whose room is the hall: the panel reads that group's room now.
    setGroup (processor, 1);
    EXPECT_EQ (panel.getGroupParameters(), &groupParameters (1));
    EXPECT_EQ (x.getMaximum(), hall.width / 2);
    // A room change on the group the instance left must not reach the bar.
    groupParameters (2).setValue (ZOL::Room::RoomID, fourCC ("Stdi"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (x.getMaximum(), hall.width / 2) << "the old group is no longer followed";
    groupParameters (1).setValue (ZOL::Room::RoomID, fourCC ("Cham"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (x.getMaximum(), chamber.width / 2) << "the new group is";
}

// The knob shows 0 as "Default" and any other value as a signed whole percent, and each switch or
// knob write keeps the other stored field.
TEST_F (SoundSourceSetupTest, AirAbsorptionReadsDefaultAtZeroAndEachControlKeepsTheOthersStoredField)
{
    auto& processor = addProcessor();
    auto& set = processor.getInstanceParameters();
    SoundSourceSetupComponent panel (contextFor (processor), instanceOf (processor));
    auto& knob = panel.getAirAbsorptionKnob();
    struct Text
    {
        double value;
        const char* text;
    };
    for (const auto& t : {Text{0.0, "Default"}, Text{25.0, "+25%"}, Text{-40.0, "-40%"}, Text{100.0, "+100%"},
                          Text{-100.0, "-100%"}, Text{1.0, "+1%"}})
        EXPECT_EQ (knob.getTextFromValue (t.value), t.text) << t.value;
    EXPECT_EQ (knob.getValueFromText ("+25%"), 25.0);

    // A stored false flag shows as the switch being on, and a click stores true.
    set.setValue (ZOL::RoomSimulator::AirAbsorption, AirAbsorptionParameters{30.0, false}.toVar(),
                  juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_TRUE (panel.getAirAbsorptionSwitch().getToggleState());

    panel.getAirAbsorptionSwitch().triggerClick();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_EQ (storedAir (set), (AirAbsorptionParameters{30.0, true}));

    // Stored meanwhile and not yet seen: the knob keeps that off flag.
    set.setValue (ZOL::RoomSimulator::AirAbsorption, AirAbsorptionParameters{55.0, false}.toVar(),
                  juce::dontSendNotification);
    // The knob takes the unseen stored false flag, not the one the panel last showed, while it
    // writes -40.
    turn (knob, -40.0);
    EXPECT_EQ (storedAir (set), (AirAbsorptionParameters{-40.0, false}));
}
