/*
 * Drives the stage panel the way a user would, through its canvas's wheel and mouse handlers and
 * through the group parameters it reads. It then checks the zoom, view position, room picture and
 * seating plan the panel ends up with. Tests either open the full editor through the fixture or
 * build a StageRig, a bare panel over one instance's selection. Parameter changes reach the panel
 * asynchronously, so tests flush them with handlePendingChangesNow or pump messages with
 * dispatchMessagesUntil before reading results. Zoom and view position are kept per group, the
 * view position as a var array [x, y].
 */
#include "EditorFixture.h"
#include "rooms/ZolRooms.h"
#include "rooms/ZolSeatingPlans.h"
#include "ui/stage/StageComponent.h"

#include <cmath>
#include <optional>

namespace
{
/** A stage panel of a chosen size on one instance's selection, without the rest of the editor. */
struct StageRig
{
    StageRig (PluginInstance& instance, int width, int height)
        : context (instance, *ZolGlobalProcessor::getInstance()), panel (context)
    {
        panel.setSize (width, height);
    }

    StageCanvas& canvas() { return panel.getCanvas(); }
    juce::Viewport& viewport() { return panel.getViewport(); }

    // Declared before panel, so it is built first and the panel's constructor receives a finished
    // context.
    EditorContext context;
    StageComponent panel;
};

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    // downAt is the press point, and the event counts as a drag whenever the pointer has left it,
    // which the panning handler relies on. Both the event component and the originating component
    // are c.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, position != downAt);
}

/** One wheel step over the canvas, up (towards a larger scale) or down. */
void wheel (StageCanvas& canvas, bool up)
{
    juce::MouseWheelDetails details{};
    // The tests expect one call to move the scale by one step of 5 px/m.
    details.deltaY = up ? 0.1f : -0.1f;
    canvas.mouseWheelMove (mouseAt (canvas, {50.0f, 50.0f}, {50.0f, 50.0f}), details);
}

/** The stage point at the centre of the view, as the panel finds it. */
juce::Point<float> stageAtViewCentre (StageComponent& panel)
{
    auto& viewport = panel.getViewport();
    const auto view = viewport.getViewPosition();
    // Half the view size is truncated to whole pixels before conversion, so results can be up to a
    // pixel off. Callers compare with a two-pixel tolerance.
    return panel.getCanvas().toStage (
        {view.x + (int) (viewport.getViewWidth() * 0.5), view.y + (int) (viewport.getViewHeight() * 0.5)});
}

/** The areas a plan has when the room holds it. */
int areasOf (int planId)
{
    SeatingPlan plan;
    // Counted on a fresh plan taken straight from the plan table, which gives the expected count
    // for rooms that can hold the plan.
    ZolSeatingPlans::getPlanForID (planId).setup (plan);
    return plan.getNumAreas();
}

juce::var viewPosition (int x, int y)
{
    // ViewPosition parameters are read and compared in this array form.
    return juce::Array<juce::var>{x, y};
}
} // namespace

class StageComponentTest : public EditorFixture
{
};

TEST_F (StageComponentTest, ARoomIdNamingNoRoomLoadsItsRoomAnewOnEveryHandledChange)
{
    auto& editor = openEditor (addProcessor());
    auto& canvas = editor.getStagePanel().getCanvas();
    auto& group = groupParameters (1);

    struct Step
    {
        int room, seating;
        bool reloads;
        int areas;
    };
    // 0 shows Concert Hall A, whose picture never carries the code 0; the studio holds no choir (5).
    const Step steps[] = {{0, 2, true, areasOf (2)},
                          {0, 3, true, areasOf (3)},
                          {fourCC ("CoHA"), 1, false, areasOf (1)},
                          {fourCC ("Stdi"), 1, true, 0},
                          {fourCC ("Stdi"), 5, false, 0},
                          {fourCC ("Stdi"), 3, false, areasOf (3)}};
    // Each step first stores a view of (7, 7). When the room is reloaded, that stored view is
    // expected to be cleared to void; otherwise it stays. So the picture check and the view check
    // move together.
    for (const auto& s : steps)
    {
        group.setValue (ZOL::UserInterface::ViewPosition, viewPosition (7, 7), juce::sendNotification);
        const auto* before = canvas.getRoomImage();
        group.setValue (ZOL::Room::RoomID, s.room, juce::sendNotification);
        group.setValue (ZOL::Room::SeatingPlan, s.seating, juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();

        // A reload shows as a new picture object. Comparing pointers is enough because an
        // unchanged room keeps its picture.
        EXPECT_EQ (canvas.getRoomImage() != before, s.reloads) << s.room << " / " << s.seating;
        EXPECT_EQ (group.getValue<juce::var> (ZOL::UserInterface::ViewPosition).isVoid(), s.reloads)
            << s.room << " / " << s.seating;
        EXPECT_EQ (canvas.getSeatingPlan().getNumAreas(), s.areas) << s.room << " / " << s.seating;
        // Room 0 is looked up as given, so its expected view area is whatever getRoomForID (0)
        // returns.
        EXPECT_EQ (canvas.getViewArea(), ZolRooms::getRoomForID (s.room).getViewArea());
    }
}

TEST_F (StageComponentTest, TheWheelZoomsInStepsOfFiveKeepingTheStagePointAtTheViewsCentre)
{
    auto& instance = instanceOf (addProcessor());
    groupParameters (1).setValue (ZOL::Room::RoomID, fourCC ("CoHA"), juce::sendNotification);

    struct Case
    {
        int width, height;
        juce::Point<int> view;
        const char* what;
    };
    // Concert Hall A's view area is 40 x 32 m: 800 x 640 pixels at 20 per metre.
    const Case cases[] = {{770, 450, {37, 151}, "panned"},
                          {770, 450, {0, 0}, "at the top-left corner"},
                          {810, 650, {0, 0}, "canvas growing from the panel's size"}};
    for (const auto& c : cases)
    {
        // Each rig starts from a stored zoom of 20, whatever earlier cases did.
        groupParameters (1).setValue (ZOL::UserInterface::Zoom, 20, juce::sendNotification);
        StageRig rig (instance, c.width, c.height);
        rig.viewport().setViewPosition (c.view);
        ASSERT_EQ (rig.canvas().getPixelsPerMetre(), 20.0);
        const auto before = stageAtViewCentre (rig.panel);

        wheel (rig.canvas(), true);
        // The wheel's zoom arrives through the message loop, so messages are pumped until the
        // scale changes.
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return rig.canvas().getPixelsPerMetre() != 20.0; }));
        EXPECT_EQ (rig.canvas().getPixelsPerMetre(), 25.0) << c.what;
        // The canvas is the larger of the panel and the view area at the new scale: 40 x 32 m at
        // 25 px/m is 1000 x 800, which wins in all three cases.
        EXPECT_EQ (rig.canvas().getWidth(), juce::jmax (c.width, 1000)) << c.what;
        EXPECT_EQ (rig.canvas().getHeight(), juce::jmax (c.height, 800)) << c.what;
        const auto after = stageAtViewCentre (rig.panel);
        // Two pixels at the new scale, 2/25 m, absorbs the truncations in stageAtViewCentre before
        // and after the step.
        EXPECT_NEAR (after.x, before.x, 2.0 / 25.0) << c.what;
        EXPECT_NEAR (after.y, before.y, 2.0 / 25.0) << c.what;
    }

    // At the limits a step outwards changes nothing: the next step inwards leaves the limit.
    for (const int limit : {50, 10})
    {
        groupParameters (1).setValue (ZOL::UserInterface::Zoom, limit, juce::sendNotification);
        StageRig rig (instance, 770, 450);
        ASSERT_EQ (rig.canvas().getPixelsPerMetre(), limit);
        // outwards names the step past the limit: up at 50, down at 10. The wait can only end
        // after the second, inward step, which must give 45 or 15, one step in from the limit.
        const bool outwards = limit == 50;
        wheel (rig.canvas(), outwards);
        wheel (rig.canvas(), !outwards);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return rig.canvas().getPixelsPerMetre() != limit; }));
        EXPECT_EQ (rig.canvas().getPixelsPerMetre(), outwards ? 45.0 : 15.0);
    }
}

TEST_F (StageComponentTest, DamagedStoredZoomsAndViewPositionsAreKeptWithinTheStage)
{
    auto& instance = instanceOf (addProcessor());
    struct ZoomCase
    {
        juce::var stored;
        double shown;
    };
    // Stored zooms round to the nearest 5 and are held within 10 to 50 (23 to 25, 0 and -5 to 10,
    // 1e12 to 50). Void, a string and NaN fall back to 20.
    const ZoomCase zooms[] = {{juce::var(), 20.0},   {0, 10.0}, {23, 25.0}, {1.0e12, 50.0}, {"abc", 20.0},
                              {std::nan (""), 20.0}, {-5, 10.0}};
    for (const auto& z : zooms)
    {
        groupParameters (1).setValue (ZOL::UserInterface::Zoom, z.stored, juce::sendNotification);
        StageRig rig (instance, 770, 450);
        EXPECT_EQ (rig.canvas().getPixelsPerMetre(), z.shown) << z.stored.toString();
    }

    using Point = std::optional<juce::Point<int>>;
    struct ViewCase
    {
        juce::var stored;
        Point read;
    };
    // Arrays give their first two elements, with fractions truncated (3.7 to 3), extra elements
    // ignored and missing ones read as 0. A non-array, a non-number, infinity or a value too large
    // for an int such as 1e12 gives no position.
    const ViewCase views[] = {
        {juce::var(), std::nullopt},
        {"12 3", std::nullopt},
        {juce::Array<juce::var>{}, juce::Point<int> (0, 0)},
        {juce::Array<juce::var>{9}, juce::Point<int> (9, 0)},
        {juce::Array<juce::var>{3.7, -2, 8}, juce::Point<int> (3, -2)},
        {juce::Array<juce::var>{std::numeric_limits<double>::infinity(), 0}, std::nullopt},
        {juce::Array<juce::var>{1.0e12, 0}, std::nullopt},
        {juce::Array<juce::var>{juce::var ("a"), juce::var (1)}, std::nullopt}};
    for (const auto& v : views)
        EXPECT_EQ (StageComponent::readViewPosition (v.stored), v.read) << juce::JSON::toString (v.stored);
}

TEST_F (StageComponentTest, PanningMovesTheViewOneAndAHalfTimesTheDragAndStartsAfreshOnEachPress)
{
    auto& instance = instanceOf (addProcessor());
    groupParameters (1).setValue (ZOL::UserInterface::Zoom, 50, juce::sendNotification);
    StageRig rig (instance, 770, 450);
    auto& canvas = rig.canvas();
    rig.viewport().setViewPosition (600, 500);

    // Room 0 shows Concert Hall A's 40 x 32 m area, a 2000 x 1600 canvas at 50 px/m, so the view
    // can move either way from (600, 500).
    const juce::Point<float> press (100.0f, 100.0f);
    canvas.mouseDown (mouseAt (canvas, press, press));
    canvas.mouseDrag (mouseAt (canvas, {110.0f, 106.4f}, press));
    // The drag (10, 6.4) from the press, scaled by 1.5, is (15, 9.6). Truncated to (15, 9) and
    // subtracted, it moves the view from (600, 500) to (585, 491).
    EXPECT_EQ (rig.viewport().getViewPosition(), juce::Point<int> (585, 491));
    canvas.mouseDrag (mouseAt (canvas, {120.0f, 106.0f}, press));
    // Offsets are measured from the press, not from the previous drag: (20, 6) scales to (30, 9),
    // giving (570, 491).
    EXPECT_EQ (rig.viewport().getViewPosition(), juce::Point<int> (570, 491));

    const juce::Point<float> again (300.0f, 300.0f);
    // A new press takes the current view, (570, 491), as its starting point.
    canvas.mouseDown (mouseAt (canvas, again, again));
    canvas.mouseDrag (mouseAt (canvas, {304.0f, 299.0f}, again));
    EXPECT_EQ (rig.viewport().getViewPosition(), juce::Point<int> (564, 492)) << "-1.5 truncates to -1";

    canvas.mouseDrag (mouseAt (canvas, {5000.0f, 5000.0f}, again));
    EXPECT_EQ (rig.viewport().getViewPosition(), juce::Point<int> (0, 0))
        << "the view stops at the canvas's edge";
}

TEST_F (StageComponentTest, AGroupSwitchStoresTheOldGroupsViewAndShowsTheNewGroupsZoomAndView)
{
    auto& processor = addProcessor (1);
    addProcessor (2);
    auto& editor = openEditor (processor);
    auto& panel = editor.getStagePanel();
    auto& groups = editor.getGroupManager();
    for (const int g : {1, 2})
        groupParameters (g).setValue (ZOL::Room::RoomID, fourCC ("CoHB"), juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();

    // The same room: each group's zoom and view come back.
    panel.getViewport().setViewPosition (40, 30);
    // Read back from the panel, since the viewport may have limited the requested (40, 30).
    const auto groupOneView = panel.getViewPosition();
    ASSERT_NE (groupOneView, juce::Point<int>()) << "the view must be able to move for this test";
    groupParameters (2).setValue (ZOL::UserInterface::Zoom, 35, juce::sendNotification);
    groupParameters (2).setValue (ZOL::UserInterface::ViewPosition, viewPosition (100, 60),
                                  juce::sendNotification);
    // The switch is expected to write group 1's zoom and shown view into group 1's parameters and
    // to show group 2's stored ones.
    groups.selectGroup (2);
    EXPECT_EQ (panel.getCaption(), "Group: 2");
    EXPECT_EQ (panel.getCanvas().getPixelsPerMetre(), 35.0);
    EXPECT_EQ (panel.getViewPosition(), juce::Point<int> (100, 60));
    EXPECT_EQ (groupParameters (1).getValue<int> (ZOL::UserInterface::Zoom), 20);
    EXPECT_EQ (groupParameters (1).getValue<juce::var> (ZOL::UserInterface::ViewPosition),
               viewPosition (groupOneView.x, groupOneView.y));

    groups.selectGroup (1);
    EXPECT_EQ (panel.getCanvas().getPixelsPerMetre(), 20.0);
    EXPECT_EQ (panel.getViewPosition(), groupOneView);
    // Leaving group 2 writes its shown view back, still (100, 60).
    EXPECT_EQ (groupParameters (2).getValue<juce::var> (ZOL::UserInterface::ViewPosition),
               viewPosition (100, 60));

    // Another room: the zoom comes back, the stored view is dropped and the stage point at the view's
    // centre stays there: where the stored view put it while the old room was still shown, here 1 m
    // right of the centre line and 2 m behind the front line.
    const auto& oldArea = panel.getCanvas().getViewArea();
    const int vw = panel.getViewport().getViewWidth(), vh = panel.getViewport().getViewHeight();
    // Rebuilds the old canvas size from CoHB's view area at 35 px/m, never less than the panel. 35
    // pixels right of the centre is 1 m, and 70 pixels up is 2 m along stage y.
    const int oldWidth = juce::jmax (panel.getWidth(), (int) (oldArea.width * 35)),
              oldHeight = juce::jmax (panel.getHeight(), (int) (oldArea.depth * 35));
    const juce::Point<int> stored ((int) (oldWidth * 0.5) + 35 - (int) (vw * 0.5),
                                   StageCanvas::frontLineFor (oldHeight, oldArea, 35.0) - 70
                                       - (int) (vh * 0.5));
    // Written while group 1 is shown, so the panel first meets group 2's new room at the switch.
    groupParameters (2).setValue (ZOL::Room::RoomID, fourCC ("Cham"), juce::sendNotification);
    groupParameters (2).setValue (ZOL::UserInterface::ViewPosition, viewPosition (stored.x, stored.y),
                                  juce::sendNotification);
    const juce::Point<float> expected (1.0f, 2.0f);

    groups.selectGroup (2);
    EXPECT_EQ (panel.getCanvas().getPixelsPerMetre(), 35.0);
    EXPECT_EQ (panel.getCanvas().getViewArea(), ZolRooms::getRoomForID (fourCC ("Cham")).getViewArea());
    // The stored view was in the old room's geometry, so once it has been used to place the centre
    // it is expected to be cleared.
    EXPECT_TRUE (groupParameters (2).getValue<juce::var> (ZOL::UserInterface::ViewPosition).isVoid());
    const auto centre = stageAtViewCentre (panel);
    EXPECT_NEAR (centre.x, expected.x, 2.0 / 35.0);
    EXPECT_NEAR (centre.y, expected.y, 2.0 / 35.0);
}

// Hosts save while the editor is open (the Standalone saves on quitting, before its editor goes).
TEST_F (StageComponentTest, AWheelZoomIsInTheGroupsStateWhileTheEditorIsOpen)
{
    auto& processor = addProcessor();
    auto& panel = openEditor (processor).getStagePanel();
    for (const bool up : {true, true, false})
        wheel (panel.getCanvas(), up);
    // 20 up to 25 and 30, then back down to 25 px/m.
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return panel.getCanvas().getPixelsPerMetre() == 25.0; }));
    // Stored without closing the editor.
    EXPECT_EQ (groupParameters (1).getValue<int> (ZOL::UserInterface::Zoom), 25);
}

TEST_F (StageComponentTest, ClosingStoresZoomAndViewAndReopeningKeepsTheZoomAndCentresOnTheStageFront)
{
    auto& processor = addProcessor();
    {
        auto& panel = openEditor (processor).getStagePanel();
        wheel (panel.getCanvas(), true);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return panel.getCanvas().getPixelsPerMetre() == 25.0; }));
        panel.getViewport().setViewPosition (33, 44);
        // Destroys the editor. The stored values below are read after it is gone.
        editors.clear();
    }
    EXPECT_EQ (groupParameters (1).getValue<int> (ZOL::UserInterface::Zoom), 25);
    EXPECT_EQ (groupParameters (1).getValue<juce::var> (ZOL::UserInterface::ViewPosition),
               viewPosition (33, 44));

    auto& panel = openEditor (processor).getStagePanel();
    auto& canvas = panel.getCanvas();
    auto& viewport = panel.getViewport();
    EXPECT_EQ (canvas.getPixelsPerMetre(), 25.0);
    // The expected view puts the canvas's horizontal centre and the front line at the middle of
    // the view, clamped to the positions the viewport allows. The stored (33, 44) is not used when
    // reopening.
    const juce::Point<int> centred (
        juce::jlimit (0, canvas.getWidth() - viewport.getViewWidth(),
                      (int) (canvas.getWidth() * 0.5) - (int) (viewport.getViewWidth() * 0.5)),
        juce::jlimit (0, canvas.getHeight() - viewport.getViewHeight(),
                      canvas.getFrontLine() - (int) (viewport.getViewHeight() * 0.5)));
    EXPECT_EQ (panel.getViewPosition(), centred);
    EXPECT_NE (panel.getViewPosition(), juce::Point<int> (33, 44));
}

TEST_F (StageComponentTest, TheSelectedInstancesItemLiesAboveTheMicrophonesAndTheOthersBelow)
{
    auto& own = addProcessor();
    auto& other = addProcessor();
    auto& canvas = openEditor (own).getStagePanel().getCanvas();

    juce::Array<PluginInstance*> stacking; // bottom first; null for the microphone item
    for (auto* child : canvas.getChildren())
        if (auto* item = dynamic_cast<StageItem*> (child))
            stacking.add (item->getInstance());
    // The microphone item lies between the two instances' items. getShownInstances lists the own
    // instance first, so its order differs from the stacking order.
    EXPECT_EQ (stacking, juce::Array<PluginInstance*> ({&instanceOf (other), nullptr, &instanceOf (own)}));
    EXPECT_EQ (canvas.getShownInstances(),
               juce::Array<PluginInstance*> ({&instanceOf (own), &instanceOf (other)}));
}
