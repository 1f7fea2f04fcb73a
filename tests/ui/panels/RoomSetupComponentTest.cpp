/*
 * Tests the room panel: the room gallery, the seating plan chooser that lists only the plans a
 * room can hold, and the gain and dry/wet knobs. They check that each control shows the group's
 * stored values, and that writes come only from a user's choice or turn. A room change, a clamped
 * display, a group switch or a choice equal to the shown value writes nothing. Stateless tests
 * cover the dry/wet text format and the gallery height rule. The helpers write parameters and
 * flush the asynchronous listener, so the panel is up to date before each check.
 */
#include "parameters/FourCC.h"
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "WriteCounter.h"
#include "rooms/ZolRooms.h"
#include "ui/panels/RoomSetupComponent.h"

#include <gtest/gtest.h>

namespace
{
constexpr int studio = fourCC ("Stdi"), concertHallA = fourCC ("CoHA"), chamber = fourCC ("Cham");

class RoomSetupComponentTest : public EditorFixture
{
protected:
    RoomSetupComponent& panelOf (ZolUserInterface& editor)
    {
        return editor.getGroupControls().getRoomSetup();
    }

    static juce::StringArray namesShown (ZolGalleryModel& model)
    {
        juce::StringArray names;
        for (int i = 0; i < model.getNumElements(); ++i)
            names.add (model.getElementName (i));
        return names;
    }

    static juce::String shown (ZolGalleryModel& model, ZolGallery& gallery)
    {
        return model.getElementName (gallery.getCurrentIndex());
    }

    // The room's position in ZolRooms::getRooms, or -1 if no room has the code. chooseRoom adds 1
    // for the menu id, so an absent code becomes item 0.
    static int roomIndex (int code)
    {
        juce::Array<const ZolRoom*> rooms;
        ZolRooms::getRooms (rooms);
        for (int i = 0; i < rooms.size(); ++i)
            if (rooms[i]->getID() == code)
                return i;
        return -1;
    }

    /** The user picks a room from the room gallery's menu; the panels hear it on their next poll. */
    static void chooseRoom (RoomSetupComponent& panel, int code)
    {
        panel.getRoomChooser().menuItemChosen (roomIndex (code) + 1);
        AsyncParameterListener::handlePendingChangesNow();
    }

    static void write (int group, const Parameter& descriptor, const juce::var& value)
    {
        groupParameters (group).setValue (descriptor, value, juce::sendNotification);
        AsyncParameterListener::handlePendingChangesNow();
    }
};

} // namespace

TEST_F (RoomSetupComponentTest, TheSeatingListHoldsThePlansTheRoomCanHold)
{
    auto& editor = openEditor (addProcessor());
    auto& seating = panelOf (editor).getSeatingPlanChooser();
    const juce::StringArray all{
        "None",  "Orchestra Large", "Orchestra Medium", "Chamber Orchestra", "Orchestra + Choir",
        "Choir", "Big Band"};
    struct Case
    {
        int room;
        juce::StringArray plans;
    };
    // Only four rooms narrow the list. Room 0, unknown codes and the other rooms offer all seven
    // plans.
    for (const auto& c :
         {Case{chamber, {"None", "Orchestra Medium", "Chamber Orchestra", "Big Band"}},
          Case{fourCC ("Chur"),
               {"None", "Orchestra Large", "Orchestra Medium", "Chamber Orchestra", "Choir", "Big Band"}},
          Case{fourCC ("ScSA"),
               {"None", "Orchestra Large", "Orchestra Medium", "Chamber Orchestra", "Big Band"}},
          Case{studio, {"None", "Chamber Orchestra", "Big Band"}}, Case{concertHallA, all},
          Case{fourCC ("CoHB"), all}, Case{fourCC ("ScSB"), all}, Case{fourCC ("Oper"), all},
          Case{fourCC ("Cath"), all}, Case{fourCC ("FrFi"), all}, Case{0, all}, Case{12345, all}})
    {
        write (1, ZOL::Room::RoomID, c.room);
        EXPECT_EQ (namesShown (seating), c.plans) << c.room;
    }
}

TEST_F (RoomSetupComponentTest, ARoomChangeNeverChangesTheStoredPlan)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& seating = panel.getSeatingPlanChooser();
    auto& group = groupParameters (1);
    WriteCounter planWrites (group, {ZOL::Room::SeatingPlan.id});

    struct Case
    {
        int plan;
        const char* shownInStudio;
        const char* shownBack;
    };
    // Plan 4 (Orchestra + Choir) is not held by the studio, so it shows as None there and again in
    // CoHA. Plan 6 (Big Band) shows in both rooms. Plan 9 is past the list and shows None
    // everywhere.
    for (const auto& c :
         {Case{4, "None", "Orchestra + Choir"}, Case{6, "Big Band", "Big Band"}, Case{9, "None", "None"}})
    {
        chooseRoom (panel, concertHallA);
        write (1, ZOL::Room::SeatingPlan, c.plan);
        planWrites.calls = 0;

        chooseRoom (panel, studio);
        EXPECT_EQ (group.getValue<int> (ZOL::Room::RoomID), studio);
        EXPECT_EQ (shown (seating, seating), c.shownInStudio) << c.plan;
        chooseRoom (panel, concertHallA);
        EXPECT_EQ (shown (seating, seating), c.shownBack) << c.plan;
        // The stored plan is never rewritten to the plan that is shown, so returning to CoHA
        // brings plan 4 back.
        EXPECT_EQ (group.getValue<int> (ZOL::Room::SeatingPlan), c.plan);
        EXPECT_EQ (planWrites.calls, 0) << c.plan;
    }

    // The user's choice is written, even of "None" over a plan the room cannot show.
    chooseRoom (panel, studio);
    write (1, ZOL::Room::SeatingPlan, 4);
    // In the studio, menu item 3 is Big Band, the third of None, Chamber Orchestra and Big Band.
    // It is written as its index in the full list, 6, and item 1, None, is written as 0.
    seating.menuItemChosen (3);
    EXPECT_EQ (group.getValue<int> (ZOL::Room::SeatingPlan), 6);
    seating.menuItemChosen (1);
    EXPECT_EQ (group.getValue<int> (ZOL::Room::SeatingPlan), 0);
}

TEST_F (RoomSetupComponentTest, TheRoomGalleryShowsTheGroupsRoomAndWritesOnlyAChoiceThatDiffers)
{
    auto& editor = openEditor (addProcessor());
    auto& room = panelOf (editor).getRoomChooser();
    auto& group = groupParameters (1);
    WriteCounter roomWrites (group, {ZOL::Room::RoomID.id});

    // No room ever chosen, or a code no room has: Concert Hall A, shown, not written.
    for (const int stored : {0, 12345})
    {
        // A different room is picked first, so the shown room really changes when the stored value
        // is written.
        room.menuItemChosen (roomIndex (chamber) + 1);
        write (1, ZOL::Room::RoomID, stored);
        roomWrites.calls = 0;
        AsyncParameterListener::handlePendingChangesNow();
        EXPECT_EQ (shown (room, room), "Concert Hall A") << stored;
        EXPECT_EQ (group.getValue<int> (ZOL::Room::RoomID), stored);
        EXPECT_EQ (roomWrites.calls, 0);
    }

    write (1, ZOL::Room::RoomID, fourCC ("Oper"));
    EXPECT_EQ (shown (room, room), "Opera");
    roomWrites.calls = 0;
    // Choosing the room already shown is not written; choosing a different one writes exactly
    // once.
    room.menuItemChosen (roomIndex (fourCC ("Oper")) + 1);
    EXPECT_EQ (roomWrites.calls, 0);
    room.menuItemChosen (roomIndex (fourCC ("Cath")) + 1);
    EXPECT_EQ (group.getValue<int> (ZOL::Room::RoomID), fourCC ("Cath"));
    EXPECT_EQ (roomWrites.calls, 1);
}

TEST_F (RoomSetupComponentTest, AGroupSwitchShowsTheNewGroupAtOnceWithoutWriting)
{
    auto& own = addProcessor (1);
    addProcessor (4);
    write (4, ZOL::Room::RoomID, chamber);
    // Plan 5 (Choir) is not held by the chamber, so None is shown and the stored 5 is left as it
    // is.
    write (4, ZOL::Room::SeatingPlan, 5); // a plan the chamber cannot hold
    write (4, ZOL::Global::OutputGain, -6.5);
    write (4, ZOL::Global::DryWet, -30.0);
    auto& editor = openEditor (own);
    auto& panel = panelOf (editor);
    WriteCounter writes (groupParameters (4), {ZOL::Room::RoomID.id, ZOL::Room::SeatingPlan.id,
                                               ZOL::Global::OutputGain.id, ZOL::Global::DryWet.id});
    WriteCounter oldGroupWrites (groupParameters (1), {ZOL::Room::RoomID.id, ZOL::Room::SeatingPlan.id,
                                                       ZOL::Global::OutputGain.id, ZOL::Global::DryWet.id});

    editor.getGroupManager().selectGroup (4);
    EXPECT_EQ (shown (panel.getRoomChooser(), panel.getRoomChooser()), "Chamber");
    EXPECT_EQ (shown (panel.getSeatingPlanChooser(), panel.getSeatingPlanChooser()), "None");
    EXPECT_EQ (panel.getGainKnob().getTextFromValue (panel.getGainKnob().getValue()), "-6.5db");
    // A dry/wet of -30 shows as 100/70.
    EXPECT_EQ (panel.getDryWetKnob().getTextFromValue (panel.getDryWetKnob().getValue()), "100/70");
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (writes.calls + oldGroupWrites.calls, 0);
    EXPECT_EQ (groupParameters (4).getValue<int> (ZOL::Room::SeatingPlan), 5);
}

TEST_F (RoomSetupComponentTest, KnobsShowTheGroupsValuesWithinTheirRangesAndWriteOnlyTheUsersTurns)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    auto& gain = panel.getGainKnob();
    auto& dryWet = panel.getDryWetKnob();
    EXPECT_EQ (gain.getTextFromValue (gain.getValue()), "0.0db");
    EXPECT_EQ (dryWet.getTextFromValue (dryWet.getValue()), "100/100");

    auto& group = groupParameters (1);
    WriteCounter writes (group, {ZOL::Global::OutputGain.id, ZOL::Global::DryWet.id});
    // 20 dB is above the knob's range, so the knob shows 12, the stored 20 stays, and the display
    // clamp writes nothing.
    write (1, ZOL::Global::OutputGain, 20.0);
    writes.calls = 0;
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_DOUBLE_EQ (gain.getValue(), 12.0);
    EXPECT_DOUBLE_EQ (group.getValue<double> (ZOL::Global::OutputGain), 20.0);
    EXPECT_EQ (writes.calls, 0);

    // A typed entry and a double-click write the group, without a gesture.
    dryWet.setValue (dryWet.getValueFromText ("70/100"), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (group.getValue<double> (ZOL::Global::DryWet), 30.0);
    gain.setValue (gain.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (group.getValue<double> (ZOL::Global::OutputGain), 0.0);
    EXPECT_EQ (writes.calls, 2);
}

TEST (DryWetSlider, ShowsAndReadsThePairOfPercentages)
{
    RoomSetupComponent::DryWetSlider slider;
    slider.setRange (-100.0, 100.0, 1.0);
    // Negative values show 100/(100 + v) and positive values show (100 - v)/100, after rounding:
    // 0.7 shows 100/100, and 1 shows 99/100.
    for (auto [value, text] : {std::pair{-30.0, "100/70"},
                               {0.0, "100/100"},
                               {-100.0, "100/0"},
                               {30.0, "70/100"},
                               {100.0, "0/100"},
                               {0.7, "100/100"},
                               {-0.7, "100/100"},
                               {1.0, "99/100"}})
        EXPECT_EQ (slider.getTextFromValue (value), text) << value;

    // Setting 17 first makes rejected text visible, because such text returns the current value,
    // 17.
    slider.setValue (17.0, juce::dontSendNotification);
    // The pairs fit this rule: below 100, the first number gives 100 - first, so " 99/1" gives 1
    // and an empty first part gives 100. A first of 100 gives second - 100. Text with no slash, a
    // number outside 0..100, or empty text keeps 17.
    for (auto [text, value] : {std::pair{"100/70", -30.0},
                               {"70/100", 30.0},
                               {"30/70", 70.0},
                               {"100/100", 0.0},
                               {"0/100", 100.0},
                               {"/anything", 100.0},
                               {" 99/1", 1.0},
                               {"50", 17.0},
                               {"120/100", 17.0},
                               {"100/120", 17.0},
                               {"-5/100", 17.0},
                               {"100/-1", 17.0},
                               {"", 17.0}})
        EXPECT_DOUBLE_EQ (slider.getValueFromText (text), value) << text;
}

TEST (RoomSetupComponentLayout, TheRoomGalleryTakesWhatTheKnobsAndHeadlinesLeave)
{
    // The pairs fit the same rule as the chooser's, with 152 taken off: 320 leaves 168, 271 leaves
    // 119 and gets 68, and 219 leaves 67 and gets 30.
    for (auto [panelHeight, galleryHeight] :
         {std::pair{320, 168}, {220, 68}, {272, 120}, {271, 68}, {219, 30}, {482, 330}, {100, 30}})
        EXPECT_EQ (RoomSetupComponent::roomGalleryHeight (panelHeight), galleryHeight) << panelHeight;
}

TEST_F (RoomSetupComponentTest, InTheDefaultWindowTheRoomListFillsThePanelsUpperPart)
{
    auto& editor = openEditor (addProcessor());
    auto& panel = panelOf (editor);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 240, 320));
    // In the default window the gallery's 168 height matches its rule for the 320-high panel, and
    // it shows as a list box.
    EXPECT_EQ (panel.getRoomChooser().getBounds(), juce::Rectangle<int> (5, 26, 230, 168));
    EXPECT_NE (panel.getRoomChooser().getListBox(), nullptr);
    EXPECT_EQ (panel.getSeatingPlanChooser().getBounds(), juce::Rectangle<int> (5, 220, 230, 30));
    EXPECT_EQ (panel.getGainKnob().getBounds(), juce::Rectangle<int> (5, 255, 106, 60));
    EXPECT_EQ (panel.getDryWetKnob().getBounds(), juce::Rectangle<int> (120, 255, 106, 60));
}
