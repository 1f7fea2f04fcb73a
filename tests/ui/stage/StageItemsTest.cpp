/*
 * Exercises the stage's sound-source and microphone items: dragging and turning them through their
 * positionChanged and directionChanged handlers, resetting their direction, pressing them, and
 * checking their pictures and sizes. Each handler takes a screen point, which StageRig::screenAt
 * builds from stage metres through the canvas. The handlers write straight into the instance's
 * SoundSource::Setup or the group's Microphone::Setup parameter, which storedSources and
 * storedMicrophones read back. Items follow stored values only after pending changes are handled,
 * so tests flush with handlePendingChangesNow before inspecting bounds or pictures.
 */
#include "EditorFixture.h"
#include "parameters/FourCC.h"
#include "rooms/ZolRooms.h"
#include "scene/MicrophoneArray.h"
#include "scene/SoundSourceArray.h"
#include "ui/stage/MicrophoneSetupControl.h"
#include "ui/stage/SoundSourceComponent.h"
#include "ui/stage/StageComponent.h"

#include <cmath>

namespace
{
/** A stage panel on one instance's selection, without the rest of the editor. */
struct StageRig
{
    StageRig (PluginInstance& instance, int width = 900, int height = 700)
        : context (instance, *ZolGlobalProcessor::getInstance()), panel (context)
    {
        panel.setSize (width, height);
    }

    StageCanvas& canvas() { return panel.getCanvas(); }

    // Finds the item by instance among the canvas's children. When none matches, it records a test
    // failure and throws, so the caller never receives a reference to nothing.
    SoundSourceComponent& item (PluginInstance& instance)
    {
        for (auto* child : canvas().getChildren())
            if (auto* source = dynamic_cast<SoundSourceComponent*> (child))
                if (source->getInstance() == &instance)
                    return *source;
        ADD_FAILURE() << "no item";
        throw std::runtime_error ("no item");
    }

    MicrophoneSetupControl& microphones()
    {
        // A reference dynamic_cast throws std::bad_cast if the microphone item is of another type.
        return dynamic_cast<MicrophoneSetupControl&> (*canvas().getMicrophoneItem());
    }

    /** The screen point of a stage point. */
    juce::Point<int> screenAt (float x, float y)
    {
        // The handlers under test take screen coordinates, so the canvas pixel is mapped through
        // localPointToGlobal.
        return canvas().localPointToGlobal (canvas().toPixels ({x, y}));
    }

    EditorContext context;
    StageComponent panel;
};

SoundSourceArray storedSources (ZolAudioProcessor& processor)
{
    SoundSourceArray array;
    // Parses what the handlers wrote into an array, so whole arrays can be compared.
    array.loadFromVar (processor.getInstanceParameters().getValue<juce::var> (ZOL::SoundSource::Setup));
    return array;
}

MicrophoneArray storedMicrophones (PluginParameters& group)
{
    MicrophoneArray array;
    array.loadFromVar (group.getValue<juce::var> (ZOL::Microphone::Setup));
    return array;
}

/** Two sources a metre either side, a flag and a directivity, so that a write that loses a field shows. */
SoundSourceArray stereoPair()
{
    SoundSourceArray array;
    array.sources.add ({{-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.4f}});
    array.sources.add ({{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity{0.4f}});
    array.position = {1.0f, 4.0f, 2.25f};
    array.sourceFlag = true;
    return array;
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    // Press point and position are the same, so this event never counts as a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
}

// Counts selection notifications. Each test removes it from the selection before it goes out of
// scope.
struct SelectionCounter : PluginInstanceSelection::Listener
{
    void selectionChanged() override { ++calls; }
    int calls = 0;
};

// Four characters plus the terminator. The change is handled before returning, so the items
// already show the new room.
void setRoom (PluginParameters& group, const char (&code)[5])
{
    group.setValue (ZOL::Room::RoomID, fourCC (code), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
}
} // namespace

class StageItemsTest : public EditorFixture
{
};

TEST_F (StageItemsTest, DraggingASourceStoresThePointersStagePointKeepingHeightAndEveryOtherField)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, stereoPair().toVar(),
                                                juce::sendNotification);
    // Flushed so that the item shows this array before the drags begin.
    AsyncParameterListener::handlePendingChangesNow();
    auto& item = rig.item (instanceOf (processor));

    // Concert Hall A's stage: x within +-10, y within -8.5 and 14.5; the outer sources stop at the edge.
    struct Case
    {
        double zoom;
        float x, y, expectedX, expectedY;
    };
    // The last three cases go past the stage. x = 30 stops at 9 because the right source, 1 m
    // further out, must stay at x = 10. y = 40 and -20 stop at 14.5 and -8.5.
    for (const auto& c : {Case{20, -4.0f, 6.0f, -4.0f, 6.0f}, Case{25, 2.0f, -3.0f, 2.0f, -3.0f},
                          Case{50, 0.5f, 1.5f, 0.5f, 1.5f}, Case{20, 30.0f, 2.0f, 9.0f, 2.0f},
                          Case{25, -30.0f, 40.0f, -9.0f, 14.5f}, Case{50, 3.0f, -20.0f, 3.0f, -8.5f}})
    {
        rig.canvas().setPixelsPerMetre (c.zoom);
        // The scale is applied with update() before screenAt uses the canvas's mapping.
        rig.canvas().update();
        item.positionChanged (rig.screenAt (c.x, c.y));

        auto expected = stereoPair();
        expected.position = {c.expectedX, c.expectedY, 2.25f};
        // Read before any pending change is handled: the drag is expected to write the parameter
        // at once.
        EXPECT_EQ (storedSources (processor), expected) << c.zoom << " px/m, " << c.x << ", " << c.y;

        // The item stands centred on the pixel of its new place.
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_EQ (item.getBounds().getCentre(),
                   rig.canvas().toPixels ({c.expectedX, c.expectedY}) + juce::Point<int> (0, 0))
            << c.zoom;
    }
}

TEST_F (StageItemsTest,
        AMouseDragOnTheCircleMovesTheSourceAndAPressSelectsWithoutNotifyingWhenSelectedAlready)
{
    auto& own = addProcessor();
    auto& other = addProcessor();
    StageRig rig (instanceOf (own));
    SelectionCounter counter;
    rig.context.getSelection().addListener (&counter);

    auto& item = rig.item (instanceOf (own));
    auto& circle = item.getPositionControl();
    const auto centre = item.getLocalBounds().getCentre().toFloat();
    // The event comes from the circle but is handed to the item.
    item.mouseDown (mouseAt (circle, centre));
    EXPECT_EQ (counter.calls, 0) << "the own instance was selected already";

    // (-2, 5) m expressed in the circle's own coordinates, as a drag on the circle would report
    // it.
    const auto target = circle.getLocalPoint (&rig.canvas(), rig.canvas().toPixels ({-2.0f, 5.0f})).toFloat();
    circle.mouseDrag (mouseAt (circle, target));
    EXPECT_EQ (storedSources (own).position.x, -2.0f);
    EXPECT_EQ (storedSources (own).position.y, 5.0f);

    auto& otherItem = rig.item (instanceOf (other));
    EXPECT_FALSE (otherItem.getIsSelected());
    otherItem.mouseDown (
        mouseAt (otherItem.getPositionControl(), otherItem.getLocalBounds().getCentre().toFloat()));
    // Pressing an unselected item notifies once and moves the selection to its instance. It also
    // swaps both items' selected flags and raises the pressed item to the last child, on top of
    // the others.
    EXPECT_EQ (counter.calls, 1);
    EXPECT_EQ (rig.context.getSelection().getSelectedInstance(), &instanceOf (other));
    EXPECT_TRUE (otherItem.getIsSelected());
    EXPECT_FALSE (item.getIsSelected());
    EXPECT_EQ (rig.canvas().getChildren().getLast(), &otherItem);
    rig.context.getSelection().removeListener (&counter);
}

TEST_F (StageItemsTest, TurningWritesAUnitVectorAcrossTheFloorAndResetFacesTheMicrophones)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, stereoPair().toVar(),
                                                juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    auto& item = rig.item (instanceOf (processor));

    item.directionChanged (rig.screenAt (4.0f, 7.0f)); // 3 m right, 3 m back of (1, 4)
    auto expected = stereoPair();
    // From (1, 4) to (4, 7) is (3, 3) across the floor. Normalised, that is 1/sqrt(2) on each
    // axis.
    const auto r = (float) (1.0 / std::sqrt (2.0));
    expected.direction = {r, r, 0.0f};
    auto stored = storedSources (processor);
    EXPECT_NEAR (stored.direction.x, r, 1.0e-6f);
    EXPECT_NEAR (stored.direction.y, r, 1.0e-6f);
    // The direction is compared with a tolerance, then copied over, so the exact comparison checks
    // that every other field is unchanged.
    stored.direction = expected.direction;
    EXPECT_EQ (stored, expected) << "only the direction changed";

    // The default array stands at (0, -3, 2.5): from (1, 4, 2.25) that is (-1, -7) across the floor.
    item.resetDirection();
    stored = storedSources (processor);
    // From (1, 4) to the array's (0, -3) is (-1, -7), of length sqrt(50). The height difference is
    // left out, so z stays 0.
    const double length = std::sqrt (50.0);
    EXPECT_NEAR (stored.direction.x, -1.0 / length, 1.0e-6);
    EXPECT_NEAR (stored.direction.y, -7.0 / length, 1.0e-6);
    EXPECT_EQ (stored.direction.z, 0.0f);
    EXPECT_EQ (stored.position, expected.position);
}

TEST_F (StageItemsTest, NoDirectionWithoutLengthAcrossTheFloorIsEverWritten)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    auto array = stereoPair();
    array.position = {2.0f, 3.0f, 1.5f};
    array.direction = {1.0f, 0.0f, 0.0f};
    processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, array.toVar(),
                                                juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    auto& item = rig.item (instanceOf (processor));
    // Reads the raw stored var, so that writing nothing can be told apart from writing an equal
    // value.
    const auto stored = [&processor]
    { return processor.getInstanceParameters().getValue<juce::var> (ZOL::SoundSource::Setup); };
    const auto before = stored();

    // The triangle dragged onto the item's own floor point, the item 1.5 m above it.
    item.directionChanged (rig.screenAt (2.0f, 3.0f));
    // A turn of zero length across the floor writes nothing, even though the item stands 1.5 m
    // above that point.
    EXPECT_TRUE (stored().equalsWithSameType (before));

    // The array straight above the source: reset has no direction across the floor.
    auto microphones = MicrophoneArray::createDefault();
    microphones.position = {2.0f, 3.0f, 4.0f};
    microphones.microphones.clear();
    // The array now stands straight above the source's floor point (2, 3). The reset below is
    // expected to leave the stored var untouched.
    groupParameters (1).setValue (ZOL::Microphone::Setup, microphones.toVar(), juce::sendNotification);
    item.resetDirection();
    EXPECT_TRUE (stored().equalsWithSameType (before));

    // The microphones' own triangle onto their floor point.
    auto& mic = rig.microphones();
    // Flushed so that the microphone item shows the array just stored before its own point is
    // used.
    AsyncParameterListener::handlePendingChangesNow();
    const auto micBefore = groupParameters (1).getValue<juce::var> (ZOL::Microphone::Setup);
    mic.directionChanged (rig.screenAt (mic.getPosition().x, mic.getPosition().y));
    EXPECT_TRUE (
        groupParameters (1).getValue<juce::var> (ZOL::Microphone::Setup).equalsWithSameType (micBefore));
}

TEST_F (StageItemsTest, TurnsAndImageSizes)
{
    struct Turn
    {
        Vector3d d;
        double source, microphones;
    };
    for (const auto& t : {Turn{{1, 0, 0}, -0.25, 0.75}, Turn{{0, 1, 0}, 0.5, 0.5}, Turn{{0, -1, 0}, 0.0, 1.0},
                          Turn{{-1, 0, 0}, 0.25, 0.25}})
    {
        // Turns are fractions of a full turn. The microphone result equals the source result plus
        // one turn where the source value is 0 or negative (-0.25 becomes 0.75, 0 becomes 1).
        EXPECT_NEAR (SoundSourceComponent::turnsOf (t.d), t.source, 1.0e-12) << t.d.x << ", " << t.d.y;
        EXPECT_NEAR (MicrophoneSetupControl::turnsOf (t.d), t.microphones, 1.0e-12) << t.d.x << ", " << t.d.y;
    }

    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    auto& item = rig.item (instanceOf (processor));
    struct Size
    {
        double zoom;
        bool pair;
        int source, microphones;
    };
    // Expected widths: a single source is 67 px at 10 and 20 px/m and 70 px at 50. The pair is 84
    // and 212 px. The microphone picture is 6 m wide at every scale here (60, 120, 300).
    for (const auto& s : {Size{20, false, 67, 120}, Size{20, true, 84, 120}, Size{10, false, 67, 60},
                          Size{50, false, 70, 300}, Size{50, true, 212, 300}})
    {
        SoundSourceArray array;
        if (s.pair)
            array = stereoPair();
        else
            array.makeSingleSoundSource (Directivity{0.25f});
        processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, array.toVar(),
                                                    juce::sendNotification);
        rig.canvas().setPixelsPerMetre (s.zoom);
        rig.canvas().update();
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_EQ (item.getImage().getWidth(), s.source) << s.zoom << (s.pair ? " pair" : " single");
        // The item is exactly as wide as its picture.
        EXPECT_EQ (item.getWidth(), s.source);
        EXPECT_EQ (rig.microphones().getImage().getWidth(), s.microphones) << s.zoom;
    }
}

TEST_F (StageItemsTest, HandlesLieWhereTheTurnPointsAndTheRestOfTheSquareLetsThePointerThrough)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    auto& item = rig.item (instanceOf (processor));
    const auto centre = juce::Point<float> ((float) (item.getWidth() / 2), (float) (item.getHeight() / 2));

    struct Case
    {
        Vector3d direction;
        float dx, dy; // where the triangle lies from the centre, in units of 16 px
    };
    // Offsets are in screen pixels with y pointing down. Facing stage -y puts the triangle 16 px
    // below the centre; facing +x or -x puts it 16 px right or left.
    for (const auto& c :
         {Case{{0, -1, 0}, 0.0f, 1.0f}, Case{{1, 0, 0}, 1.0f, 0.0f}, Case{{-1, 0, 0}, -1.0f, 0.0f}})
    {
        auto array = storedSources (processor);
        array.direction = c.direction;
        processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, array.toVar(),
                                                    juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
        const auto triangle = item.getDirectionControl().path.getBounds().getCentre() - centre;
        EXPECT_NEAR (triangle.x, c.dx * 16.0f, 1.5f) << c.direction.x;
        EXPECT_NEAR (triangle.y, c.dy * 16.0f, 1.5f) << c.direction.x;
    }

    // Only the handles take the pointer. A corner of the item falls through to the canvas, while
    // the centre reaches the position control.
    EXPECT_TRUE (item.hitTest ((int) centre.x, (int) centre.y));
    EXPECT_FALSE (item.hitTest (1, 1)) << "a corner of the picture pans the stage";
    EXPECT_EQ (rig.canvas().getComponentAt (item.getBounds().getTopLeft()), &rig.canvas());
    EXPECT_EQ (rig.canvas().getComponentAt (item.getBounds().getCentre()), &item.getPositionControl());

    // Turning and selecting redraw in place without moving the item.
    const auto bounds = item.getBounds();
    const auto* pixels = item.getImage().getPixelData();
    item.redraw();
    EXPECT_EQ (item.getBounds(), bounds);
    // The same pixel buffer shows that redraw paints into the existing image rather than making a
    // new one.
    EXPECT_EQ (item.getImage().getPixelData(), pixels);
}

TEST_F (StageItemsTest, DamagedValuesReadGroupOneAndDrawTheDefaultSource)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    setRoom (groupParameters (1), "Stdi");

    SoundSourceArray none;
    none.position = {1.0f, 2.0f, 1.5f};
    processor.getInstanceParameters().setValue (ZOL::SoundSource::Setup, none.toVar(),
                                                juce::sendNotification);
    // Group 12 is stored, but the item is expected to read it as group 1.
    processor.getInstanceParameters().setValue (ZOL::PluginInstance::Group, 12, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();

    auto& item = rig.item (instanceOf (processor));
    EXPECT_EQ (item.getGroupNumber(), 1);
    EXPECT_EQ (item.getStage(), ZolRooms::getRoomForID (fourCC ("Stdi")).getStageDimensions());
    // The same width as a single source at 20 px/m in TurnsAndImageSizes.
    EXPECT_EQ (item.getImage().getWidth(), 67);
    bool drawn = false;
    // Stops at the first pixel with any alpha.
    for (int y = 0; y < item.getImage().getHeight() && !drawn; ++y)
        for (int x = 0; x < item.getImage().getWidth() && !drawn; ++x)
            drawn = item.getImage().getPixelAt (x, y).getAlpha() != 0;
    EXPECT_TRUE (drawn) << "an array without sources shows the default source";
}

TEST_F (StageItemsTest, DraggingAndTurningTheArrayKeepTechniqueCapsulesAndHeight)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    auto& group = groupParameters (1);
    setRoom (group, "Stdi");
    auto& mic = rig.microphones();
    const auto before = MicrophoneArray::createDefault();
    ASSERT_FALSE (before.microphones.isEmpty());

    // Far toward the audience: the first capsule stops at the studio's stage front, y = -2.5.
    mic.positionChanged (rig.screenAt (1.0f, -20.0f));
    auto stored = storedMicrophones (group);
    EXPECT_EQ (stored.techniqueId, before.techniqueId);
    EXPECT_EQ (stored.microphones, before.microphones);
    EXPECT_EQ (stored.direction, before.direction);
    EXPECT_EQ (stored.position.z, before.position.z);
    EXPECT_EQ (stored.position.x, 1.0f);
    // The front capsule is the one with the lowest y once its offset is added to the array's
    // position.
    float front = 1.0e9f;
    for (const auto& m : stored.microphones)
        front = juce::jmin (front, stored.position.y + m.offset.y);
    EXPECT_NEAR (front, -2.5f, 1.0e-5f);

    // A point 3 m right of the array across the floor gives the unit vector (1, 0, 0) and leaves
    // the position as it was.
    mic.directionChanged (rig.screenAt (stored.position.x + 3.0f, stored.position.y));
    EXPECT_EQ (storedMicrophones (group).direction, (Vector3d{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ (storedMicrophones (group).position, stored.position);

    // Reset writes, even when the array faces the stage already.
    mic.resetDirection();
    EXPECT_EQ (storedMicrophones (group).direction, (Vector3d{0.0f, 1.0f, 0.0f}));
    int writes = 0;
    // Counts Microphone::Setup notifications. The second reset finds the array already facing (0,
    // 1, 0).
    struct Counter : ParameterListener
    {
        explicit Counter (int& n) : count (n) { watch (ZOL::Microphone::Setup.id); }
        void parameterChanged() override { ++count; }
        int& count;
    } counter (writes);
    group.addListener (&counter);
    mic.resetDirection();
    EXPECT_EQ (writes, 1);

    // A press on its handles selects no instance.
    SelectionCounter selections;
    rig.context.getSelection().addListener (&selections);
    mic.mouseDown (mouseAt (mic.getPositionControl(), mic.getLocalBounds().getCentre().toFloat()));
    EXPECT_EQ (selections.calls, 0);
    // The pressed microphone item is raised to the last child.
    EXPECT_EQ (rig.canvas().getChildren().getLast(), &mic);
    rig.context.getSelection().removeListener (&selections);
    group.getChangeBroadcaster().removeListener (&counter);
}

TEST_F (StageItemsTest, AGroupSwitchShowsTheNewGroupsArrayAndRoomAtOnce)
{
    auto& processor = addProcessor();
    StageRig rig (instanceOf (processor));
    auto moved = MicrophoneArray::createDefault();
    moved.position = {-4.0f, 2.0f, 3.0f};
    // Written without notification, so only selectGroup can make the items show group 3's array
    // and room.
    groupParameters (3).setValue (ZOL::Microphone::Setup, moved.toVar(), juce::dontSendNotification);
    groupParameters (3).setValue (ZOL::Room::RoomID, fourCC ("Cham"), juce::dontSendNotification);

    rig.context.getGroups().selectGroup (3);
    auto& mic = rig.microphones();
    EXPECT_EQ (mic.getArray(), moved);
    EXPECT_EQ (mic.getStage(), ZolRooms::getRoomForID (fourCC ("Cham")).getStageDimensions());
    // Centred on the pixel of the array's (-4, 2) straight after the switch, with no flush.
    EXPECT_EQ (mic.getBounds().getCentre(), rig.canvas().toPixels ({-4.0f, 2.0f}));

    // It writes to the shown group only, and follows that group's later writes.
    mic.positionChanged (rig.screenAt (0.0f, 1.0f));
    // Written at once to group 3, while group 1 keeps the default array.
    EXPECT_EQ (storedMicrophones (groupParameters (3)).position.y, 1.0f);
    EXPECT_EQ (storedMicrophones (groupParameters (1)), MicrophoneArray::createDefault());
}
