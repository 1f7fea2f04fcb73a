/*
 * Tests for the editor's instance list. They check that its rows mirror the server database's
 * instances and their parameters, that row controls and global buttons write parameters and tell
 * the host, that dropped rows reorder instances by rewriting position indices, and that the list's
 * selected row and the editor's selection track each other. The fixture helpers build the state
 * each test works on. openWith adds processors and opens the editor on the first one. drop aims a
 * drop point at a chosen insertion index and checks the list agrees before delivering it. All
 * tests share the AudioPluginServer database singleton and the fixture's processors vector. A
 * later removeProcessor or drop can make a row index and a processor index name different
 * instances.
 */
#include "HostEar.h"
#include "ListTestHelpers.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"
#include "ui/list/ZolListComponent.h"
#include "ui/theme/ZolLookAndFeel.h"

#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
class InstanceListTest : public EditorFixture
{
protected:
    /** n instances, the editor opened on the first. */
    ZolUserInterface& openWith (int n)
    {
        for (int i = 0; i < n; ++i)
            addProcessor();
        // The editor belongs to the first processor, which is the "own instance" that later tests
        // expect to see selected and to fall back to.
        auto& editor = openEditor (*processors.front());
        // Parameter notifications are queued, so flushing them here lets rows show current values
        // before a test reads them.
        AsyncParameterListener::handlePendingChangesNow();
        return editor;
    }

    static ZolInstanceListComponent& listOf (ZolUserInterface& editor)
    {
        return editor.getListColumn().getList();
    }

    static PluginInstance& listed (int row)
    {
        // The row is a database index, and the tests rely on it matching the list's row index. It
        // must lie below getNumInstances() for the dereference to reach an instance.
        return *AudioPluginServer::getInstance()->getDatabase().getInstance (row);
    }

    /** The instances' position indices, in list order. */
    static juce::Array<int> indices()
    {
        juce::Array<int> result;
        auto& database = AudioPluginServer::getInstance()->getDatabase();
        // Iterates in database order, so after moving A to the end the result reads like {0, 2, 3,
        // 4, 5}, not a sorted list of processors.
        for (int i = 0; i < database.getNumInstances(); ++i)
            result.add (database.getInstance (i)->getPositionIndex());
        return result;
    }

    /** Drops a row's component at the list's insertion index (0 to the number of rows). */
    static void drop (ZolInstanceListComponent& list, juce::Component* source, int insertion)
    {
        // A drop low over a row inserts below that row. Insertion 0 uses y = 2, near the top of
        // the first row. Any other insertion k uses 10 pixels above the bottom of row k - 1. For
        // insertion 2 that gives y = 2 * rowHeight - 10, inside the second row.
        const int y = insertion == 0 ? 2 : insertion * ZolInstanceListComponent::rowHeight - 10;
        // This confirms the list maps that point to the intended insertion before anything is
        // dropped, so a layout change fails here rather than as a wrong reorder.
        ASSERT_EQ (list.getInsertionIndexForPosition (10, y), insertion);
        const juce::DragAndDropTarget::SourceDetails details ({}, source, {10, y});
        // The list must accept the source first, the order in which JUCE's drag container would
        // call it.
        ASSERT_TRUE (list.isInterestedInDragSource (details));
        list.itemDropped (details);
    }

    // This indexes the fixture's processors, not list rows. After a drop or removal, instanceAt(i)
    // and listed(i) can differ.
    PluginInstance& instanceAt (size_t processor) { return instanceOf (*processors[processor]); }
};
} // namespace

TEST_F (InstanceListTest, ShowsEveryInstanceInPositionOrderWithItsValues)
{
    // Three instances with default values. Only instance 1 and instance 2 are changed, so row 0
    // keeps the defaults.
    auto& editor = openWith (3);
    instanceAt (1).getParameters().setValue (ZOL::PluginInstance::Name, "Violas", juce::sendNotification);
    instanceAt (1).getParameters().setValue (ZOL::PluginInstance::Colour, "ff00aeef", juce::sendNotification);
    instanceAt (1).getParameters().setValue (ZOL::PluginInstance::Solo, true, juce::sendNotification);
    instanceAt (2).getParameters().setValue (ZOL::PluginInstance::Bypass, true, juce::sendNotification);
    setGroup (*processors[2], 5);

    auto& list = listOf (editor);
    ASSERT_EQ (list.getNumRows(), 3);
    for (int row = 0; row < 3; ++row)
    {
        auto* component = list.getRowComponent (row);
        ASSERT_NE (component, nullptr);
        // Each row component must be bound to the database instance at the same index.
        EXPECT_EQ (&component->getPluginInstance(), &listed (row));
        EXPECT_EQ (component->getName(), "ZOL Instance");
        EXPECT_EQ (component->getRowIndex(), row);
    }
    auto& violas = *list.getRowComponent (1);
    EXPECT_EQ (violas.getNameLabel().getText(), "Violas");
    EXPECT_EQ (violas.getColourSwatch().getCurrentColour(), juce::Colour (0xff00aeef));
    EXPECT_TRUE (violas.getSoloButton().getToggleState());
    // The on/off button is the inverse of Bypass. Violas is not bypassed, so it shows on, while
    // the bypassed third instance shows off.
    EXPECT_TRUE (violas.getOnOffButton().getToggleState());
    auto& third = *list.getRowComponent (2);
    EXPECT_FALSE (third.getOnOffButton().getToggleState());
    // The group box shows the group number as text, here "5".
    EXPECT_EQ (third.getGroupBox().getText(), "5");

    // The row's controls stand where the column's global buttons stand above them.
    EXPECT_EQ (editor.getListColumn().getBounds(), ZolUserInterface::layoutFor (1350, 800).listColumn);
    auto& global = editor.getListColumn().getGlobalControls();
    // Screen X is compared rather than local X, because row and global buttons sit in different
    // parents.
    for (auto [rowButton, globalButton] :
         {std::pair<juce::Button*, juce::Button*>{&violas.getOnOffButton(), &global.getOnOffButton()},
          {&violas.getSoloButton(), &global.getSoloButton()},
          {&violas.getMuteButton(), &global.getMuteButton()}})
        EXPECT_EQ (rowButton->getScreenX(), globalButton->getScreenX());
    EXPECT_EQ (violas.getColourSwatch().getBounds(), juce::Rectangle<int> (5, 5, 17, 17));
    // The name label runs from x 84 to 79 pixels short of the row's right edge, so a 300-pixel row
    // gives a 137-pixel label.
    EXPECT_EQ (violas.getNameLabel().getBounds(),
               juce::Rectangle<int> (84, 5, violas.getWidth() - 79 - 84, 20));
}

// Each control writes its parameter (and only when the value changes, for the group and the name), and
// pressing any of them selects the row.
TEST_F (InstanceListTest, TheRowsControlsWriteTheirParameters)
{
    auto& editor = openWith (2);
    // The name's editor takes the keyboard focus, which only a component on the screen can have.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    auto& instance = instanceAt (1);
    auto& parameters = instance.getParameters();
    // WriteLog records, in order, the ids of those listed parameters that get written. Each case's
    // expected list is compared against it.
    WriteLog log (parameters,
                  {&ZOL::PluginInstance::Name, &ZOL::PluginInstance::Renamed, &ZOL::PluginInstance::Colour,
                   &ZOL::PluginInstance::ChangedColour, &ZOL::PluginInstance::Bypass,
                   &ZOL::PluginInstance::Solo, &ZOL::PluginInstance::Mute, &ZOL::PluginInstance::Group});
    auto& row = *listOf (editor).getRowComponent (1);
    // colourCase stores the call-out it opens here, and the test dismisses it at the end. The
    // SafePointer reads null once the box is deleted.
    juce::Component::SafePointer<juce::Component> openBox;
    using namespace ZOL::PluginInstance;
    // A host that asks "save changes?" only for a changed project hears of every edit of a row.
    HostEar host (*processors[1]);

    // Each case holds a label, an action, the parameter ids expected to be written in order, and a
    // check on the resulting state.
    const WriteCase cases[] = {
        soloOnCase (row, parameters),
        muteOnCase (row, parameters),
        switchedOffCase (row, parameters),
        {"group 3",
         [&] { row.getGroupBox().setSelectedId (3, juce::sendNotificationSync); },
         {Group.id},
         [&] { return parameters.getValue<int> (Group) == 3; }},
        {"group 3 again", [&] { row.comboBoxChanged (&row.getGroupBox()); }, {}, [] { return true; }},
        renameCase (row, parameters, "Cellos"),
        {"unchanged name",
         [&]
         {
             // Opening the editor and closing it while keeping the unchanged text must not write
             // the name.
             row.getNameLabel().showEditor();
             row.getNameLabel().hideEditor (false);
         },
         {},
         [] { return true; }},
        {"empty name",
         [&] { row.getNameLabel().setText ({}, juce::sendNotificationSync); },
         {Name.id, Renamed.id},
         [&] { return parameters.getValue<juce::String> (Name).isEmpty(); }},
        colourCase (row, parameters, openBox),
    };
    for (const auto& c : cases)
    {
        // Clearing the log and the host's count each time lets each case's expectations stand
        // alone.
        log.ids.clear();
        host.projectChanges = 0;
        c.act();
        EXPECT_EQ (log.ids, c.written) << c.what;
        EXPECT_TRUE (c.holds()) << c.what;
        // No expected write must mean no project change for the host. Any write must produce at
        // least one.
        if (c.written.isEmpty())
            EXPECT_EQ (host.projectChanges, 0) << c.what << ": the host was told of no change";
        else
            EXPECT_GE (host.projectChanges, 1) << c.what << ": the host was not told";
        // Flushing lets the row pick up the previous case's write before the next case acts on it.
        AsyncParameterListener::handlePendingChangesNow();
    }

    // A name written elsewhere during an edit ends the edit; the draft is not written.
    row.getNameLabel().showEditor();
    row.getNameLabel().getCurrentTextEditor()->setText ("Draft");
    // The name is written while the row's editor still holds "Draft".
    parameters.setValue (Name, "From a preset", juce::sendNotification);
    // The row learns of the new name only when queued changes are delivered. That is when the edit
    // is ended and the draft dropped.
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_FALSE (row.getNameLabel().isBeingEdited());
    EXPECT_EQ (row.getNameLabel().getText(), "From a preset");
    EXPECT_EQ (parameters.getValue<juce::String> (Name), "From a preset");

    // A press on a control selects the row, through the list's own row.
    listOf (editor).selectRow (0);
    ASSERT_EQ (editor.getSelection()->getSelectedInstance(), &instanceAt (0));
    // The mouse event is aimed at the solo button but handed to the row's own mouseDown. That is
    // the path through which the row selects its instance.
    row.mouseDown (mouseEventOn (row.getSoloButton()));
    EXPECT_EQ (editor.getSelection()->getSelectedInstance(), &instance);

    // Closing the call-out that colourCase left open keeps it from outliving the test.
    dynamic_cast<juce::CallOutBox&> (*openBox).dismiss();
    // The loop waits until the SafePointer clears, that is, until the box has actually been
    // deleted.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return openBox == nullptr; }));
}

// Dropping a row moves its instance: to the top, to the end, nowhere (just below itself), or under the
// row above the drop point, raising the indices that then collide.
TEST_F (InstanceListTest, DroppedRowsMoveTheirInstances)
{
    auto& editor = openWith (5);
    auto& list = listOf (editor);
    // Reads instances in database order, so comparisons below show list order.
    auto instancesInOrder = []
    {
        juce::Array<PluginInstance*> result;
        for (int row = 0; row < AudioPluginServer::getInstance()->getDatabase().getNumInstances(); ++row)
            result.add (&listed (row));
        return result;
    };
    auto* a = &instanceAt (0);
    auto* b = &instanceAt (1);
    auto* c = &instanceAt (2);
    auto* d = &instanceAt (3);
    auto* e = &instanceAt (4);
    ASSERT_EQ (indices(), juce::Array<int> ({0, 1, 2, 3, 4}));

    HostEar host (*processors[4]);
    // E moves from the last row to the top. Indices stay 0 to 4 because the instances pushed down
    // are raised one by one.
    drop (list, list.getRowComponent (4), 0);
    EXPECT_EQ (instancesInOrder(), juce::Array<PluginInstance*> ({e, a, b, c, d}));
    EXPECT_GE (host.projectChanges, 1) << "the moved instance's host was not told";
    EXPECT_EQ (indices(), juce::Array<int> ({0, 1, 2, 3, 4}));

    // A dropped at insertion 5 (the end) takes 5, one above D's 4. That leaves a gap at 1: {0, 2,
    // 3, 4, 5}.
    drop (list, list.getRowComponent (1), 5);
    EXPECT_EQ (instancesInOrder(), juce::Array<PluginInstance*> ({e, b, c, d, a}));
    EXPECT_EQ (indices(), juce::Array<int> ({0, 2, 3, 4, 5}));

    WriteLog writes (b->getParameters(), {&ZOL::PluginInstance::PositionIndex});
    // B sits in row 1, and insertion 2 is directly below it, so the drop changes nothing and
    // writes no PositionIndex.
    drop (list, list.getRowComponent (1), 2);
    EXPECT_TRUE (writes.ids.isEmpty()) << "just below itself";
    EXPECT_EQ (instancesInOrder(), juce::Array<PluginInstance*> ({e, b, c, d, a}));

    // A between B (2) and C (3): A takes 3 under B, C and D move up.
    drop (list, list.getRowComponent (4), 2);
    EXPECT_EQ (instancesInOrder(), juce::Array<PluginInstance*> ({e, b, a, c, d}));
    EXPECT_EQ (indices(), juce::Array<int> ({0, 2, 3, 4, 5}));
    // Every row component must be rebound to the instance now at its row.
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ (&list.getRowComponent (row)->getPluginInstance(), &listed (row)) << row;

    // What the host saves follows.
    EXPECT_EQ (a->getParameters().getValue<int> (ZOL::PluginInstance::PositionIndex), 3);
    EXPECT_EQ (d->getParameters().getValue<int> (ZOL::PluginInstance::PositionIndex), 5);
}

TEST_F (InstanceListTest, ADropFromAnythingButALiveRowIsRefused)
{
    auto& editor = openWith (2);
    auto& list = listOf (editor);
    juce::Label stranger;
    // A component that is not an instance row is refused.
    EXPECT_FALSE (list.isInterestedInDragSource ({{}, &stranger, {10, 10}}));

    // A header component built outside the list, for instance 1 at row 1, is accepted while it
    // exists.
    auto gone = std::make_unique<ZolInstanceListHeaderComponent> (editor.getContext(), instanceAt (1), 1);
    const juce::DragAndDropTarget::SourceDetails details ({}, gone.get(), {10, 2});
    EXPECT_TRUE (list.isInterestedInDragSource (details));
    // JUCE keeps the source component in SourceDetails as a weak reference, so after reset the
    // details point to nothing and are refused.
    gone.reset();
    EXPECT_FALSE (list.isInterestedInDragSource (details));
    // Dropping the dead source anyway must leave the order and indices untouched.
    list.itemDropped (details);
    EXPECT_EQ (indices(), juce::Array<int> ({0, 1}));
}

// The list's selected row and the editor's selection follow each other, through adding, removing and
// reordering instances.
TEST_F (InstanceListTest, SelectionAndSelectedRowFollowEachOther)
{
    auto& editor = openWith (4);
    auto& list = listOf (editor);
    auto& selection = *editor.getSelection();
    // Opening selects the editor's own instance, which sits in row 0.
    EXPECT_EQ (list.getSelectedRow(), 0) << "opens on the own instance";

    list.selectRow (2);
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (2));
    selection.setSelectedInstance (&instanceAt (3));
    EXPECT_EQ (list.getSelectedRow(), 3);

    // removeProcessor shortens processors, so instanceAt(2) now names the instance that was at 3.
    // The selection stays on it while its row moves up from 3 to 2.
    removeProcessor (*processors[1]);
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (2)) << "the selection stays";
    EXPECT_EQ (list.getSelectedRow(), 2) << "and its row moves up";

    // Moving the selected row to the top moves the selected row index with it. The selected
    // instance does not change.
    drop (list, list.getRowComponent (2), 0);
    EXPECT_EQ (list.getSelectedRow(), 0);
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (2));

    // processors[2] is the selected instance's processor, so removing it makes the selection fall
    // back to instance 0.
    removeProcessor (*processors[2]);
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (0)) << "falls back to the own instance";
    EXPECT_EQ (list.getSelectedRow(), list.rowOf (&instanceAt (0)));
    EXPECT_EQ (list.getNumRows(), 2);

    // The added instance appears as a third row, and selection stays on row 0.
    addProcessor();
    EXPECT_EQ (list.getNumRows(), 3);
    EXPECT_EQ (list.getSelectedRow(), 0);
}

TEST_F (InstanceListTest, ArrowsMoveTheSelectionAndReturnOpensTheName)
{
    auto& editor = openWith (3);
    auto& column = editor.getListColumn();
    auto& selection = *editor.getSelection();

    // A plain down arrow is handled (true) and moves the selection from row 0 to row 1.
    EXPECT_TRUE (column.keyPressed (juce::KeyPress (juce::KeyPress::downKey), &editor));
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (1));
    // Arrows with Shift or Ctrl, and ordinary letters, are left unhandled (false) and leave the
    // selection where it was.
    EXPECT_FALSE (column.keyPressed (
        juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0), &editor));
    EXPECT_FALSE (column.keyPressed (
        juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, 0), &editor));
    EXPECT_FALSE (column.keyPressed (juce::KeyPress ('a'), &editor));
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (1));
    // Two presses of up from row 1 stop at row 0 rather than wrapping.
    column.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &editor);
    column.keyPressed (juce::KeyPress (juce::KeyPress::upKey), &editor);
    EXPECT_EQ (selection.getSelectedInstance(), &instanceAt (0)) << "stays within the list";

    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    // Return on the list opens the name editor of the selected row, which needs the editor on
    // screen.
    column.getList().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (column.getList().getRowComponent (0)->getNameLabel().isBeingEdited());
}

TEST_F (InstanceListTest, GlobalButtonsShowAnyAndSwitchEveryInstance)
{
    auto& editor = openWith (3);
    auto& global = editor.getListColumn().getGlobalControls();
    auto value = [&] (size_t i, const Parameter& p)
    { return instanceAt (i).getParameters().getValue<bool> (p); };
    instanceAt (1).getParameters().setValue (ZOL::PluginInstance::Bypass, true, juce::sendNotification);
    instanceAt (2).getParameters().setValue (ZOL::PluginInstance::Mute, true, juce::sendNotification);
    AsyncParameterListener::handlePendingChangesNow();
    // Each global button shows whether any instance has that state. The on/off button is on
    // because instances 0 and 2 are not bypassed, mute is on because of instance 2, and solo is
    // off because no instance is soloed.
    EXPECT_TRUE (global.getOnOffButton().getToggleState());
    EXPECT_FALSE (global.getSoloButton().getToggleState());
    EXPECT_TRUE (global.getMuteButton().getToggleState());

    // Switching a global button sets the state on every instance. Here the global off bypasses all
    // three.
    global.getOnOffButton().setToggleState (false, juce::sendNotificationSync);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE (value (i, ZOL::PluginInstance::Bypass)) << i;
    global.getOnOffButton().setToggleState (true, juce::sendNotificationSync);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_FALSE (value (i, ZOL::PluginInstance::Bypass)) << i;
    // Solo on and mute off are written to all three instances together.
    global.getSoloButton().setToggleState (true, juce::sendNotificationSync);
    global.getMuteButton().setToggleState (false, juce::sendNotificationSync);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (value (i, ZOL::PluginInstance::Solo)) << i;
        EXPECT_FALSE (value (i, ZOL::PluginInstance::Mute)) << i;
    }

    // A row's S shows in the global S.
    global.getSoloButton().setToggleState (false, juce::sendNotificationSync);
    // Flushing lets the global solo button refresh from the instances before it is checked.
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_FALSE (global.getSoloButton().getToggleState());
    editor.getListColumn().getList().getRowComponent (2)->getSoloButton().setToggleState (
        true, juce::sendNotificationSync);
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_TRUE (global.getSoloButton().getToggleState());

    // An instance leaving takes its state with it at once.
    removeProcessor (*processors[2]);
    EXPECT_FALSE (global.getSoloButton().getToggleState());
}

// Hosts remove instances on their own threads while a user has a row's colour call-out open.
TEST_F (InstanceListTest, InstancesLeaveFromAHostThreadWhileAColourCallOutIsOpen)
{
    auto& editor = openWith (4);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    auto& list = listOf (editor);
    // Opens the colour call-out of row 2. The SafePointer then tracks its deletion.
    auto& box = list.getRowComponent (2)->getColourSwatch().showPicker();
    juce::Component::SafePointer<juce::Component> openBox (&box);
    auto* picker = pickerIn (&box);
    ASSERT_NE (picker, nullptr);
    // Instance 3 moves into row 2 once processor 2 is gone, so its colour is saved for the final
    // comparison.
    const auto colourBefore =
        instanceAt (3).getParameters().getValue<juce::String> (ZOL::PluginInstance::Colour);

    std::atomic<bool> done{false};
    // The processor is taken out of the fixture so the test's thread, not the fixture, destroys
    // it.
    std::unique_ptr<ZolAudioProcessor> leaving (processors[2].release());
    processors.erase (processors.begin() + 2);
    std::thread host (
        [&]
        {
            // Destroying the processor here runs the instance's removal on a non-message thread.
            leaving.reset();
            done = true;
        });
    // The message loop keeps running while the thread works, so any message-thread work the
    // destruction waits for can proceed.
    const bool finished = dispatchMessagesUntil ([&] { return done.load(); });
    // Joining before the assert ensures the thread is always joined, even when the wait timed out.
    host.join();
    ASSERT_TRUE (finished);

    ASSERT_EQ (list.getNumRows(), 3);
    // If the call-out is still open, a handle is pressed in it. The colour of whatever instance
    // now holds row 2 must still be unchanged.
    if (openBox != nullptr)
    {
        picker->mouseUp (mouseEventOn (*picker->getHandles()[7]));
        picker->dispatchPendingMessages();
    }
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return openBox == nullptr; }))
        << "the call-out closes with its row";
    EXPECT_EQ (instanceAt (2).getParameters().getValue<juce::String> (ZOL::PluginInstance::Colour),
               colourBefore)
        << "the instance now in that row is not recoloured";
}

// A user's drag with the real mouse: the X server moves the pointer, JUCE's drag and drop carries the
// row and the list drops it, with sixteen instances in one process.
TEST_F (InstanceListTest, ARealMouseDragReordersSixteenInstances)
{
    // Sixteen instances, all in one process and one database.
    auto& editor = openWith (16);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    // A fixed window position keeps the screen coordinates passed to xdotool on the editor.
    editor.setTopLeftPosition (40, 40);
    editor.setVisible (true);
    auto& list = listOf (editor);
    ASSERT_EQ (list.getNumRows(), 16);
    auto* moved = &listed (2);
    ASSERT_TRUE (
        dispatchMessagesUntil ([&] { return editor.isShowing() && list.getRowComponent (2) != nullptr; }));

    // Grab row 3 by its name field and let go low over row 9, below the row of index 8.
    const auto from = list.getRowComponent (2)->getNameLabel().getScreenBounds().getCentre();
    // Eight pixels below the centre of row index 8 lies in its lower half, so the drop inserts
    // below that row.
    const auto to = list.getRowComponent (8)->getScreenBounds().getCentre().translated (0, 8);
    // One gesture in the X server's queue: press, ten moves, release.
    juce::StringArray command ("xdotool", "mousemove", "--sync", juce::String (from.x),
                               juce::String (from.y));
    command.addArray ({"mousedown", "1"});
    for (int step = 1; step <= 10; ++step)
    {
        // Linear steps from the press point to the release point, with integer division. Step 5 is
        // the midpoint.
        const auto p = from + (to - from) * step / 10;
        command.addArray ({"mousemove", "--sync", juce::String (p.x), juce::String (p.y)});
    }
    command.addArray ({"mouseup", "1"});
    juce::ChildProcess xdotool;
    ASSERT_TRUE (xdotool.start (command)) << "xdotool (tools/scripts/setup.sh installs it)";

    // The moved instance leaves row 2, so the rows below it shift up and it lands in row 8.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return !xdotool.isRunning() && list.rowOf (moved) == 8; }))
        << "row now " << list.rowOf (moved) << ", xdotool: " << xdotool.readAllProcessOutput();
    // It takes 9, one above the 8 held by the row it was dropped under. Indices 9 to 15 are raised
    // to 10 to 16.
    EXPECT_EQ (moved->getParameters().getValue<int> (ZOL::PluginInstance::PositionIndex), 9);
    // Those below it moved up one by one as they collided.
    EXPECT_EQ (indices(), juce::Array<int> ({0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // The press that began the drag also selected the instance.
    EXPECT_EQ (editor.getSelection()->getSelectedInstance(), moved) << "the press selected it";
    EXPECT_EQ (list.getSelectedRow(), 8);
}

// The colour flow with the real mouse: only the swatch opens the call-out, a handle recolours the
// instance, the call-out stays open for more and a click elsewhere closes it.
TEST_F (InstanceListTest, ARealClickOnTheSwatchRecoloursTheInstance)
{
    auto& editor = openWith (3);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setTopLeftPosition (40, 40);
    editor.setVisible (true);
    auto& row = *listOf (editor).getRowComponent (1);
    auto& parameters = instanceAt (1).getParameters();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return editor.isShowing(); }));

    // Each click waits for xdotool to finish, with messages dispatched meanwhile, so the editor
    // has received the events before the test goes on.
    auto click = [&] (juce::Point<int> p)
    {
        juce::ChildProcess xdotool;
        const juce::StringArray command ("xdotool", "mousemove", "--sync", juce::String (p.x),
                                         juce::String (p.y), "click", "1");
        ASSERT_TRUE (xdotool.start (command)) << "xdotool (tools/scripts/setup.sh installs it)";
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return !xdotool.isRunning(); }));
    };
    // Finds the first CallOutBox among the desktop's top-level components, or null if none is
    // open.
    auto openBox = []() -> juce::CallOutBox*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                return box;
        return nullptr;
    };

    // The frame's corner, outside the swatch: a press selects the row and opens nothing.
    click (row.getColourFrame().getScreenPosition().translated (2, 2));
    EXPECT_TRUE (dispatchMessagesUntil (
        [&] { return editor.getSelection()->getSelectedInstance() == &instanceAt (1); }));
    EXPECT_EQ (openBox(), nullptr);

    // The swatch's centre opens the call-out.
    click (row.getColourSwatch().getScreenBounds().getCentre());
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return openBox() != nullptr && openBox()->isShowing(); }));
    auto* picker = pickerIn (openBox());
    ASSERT_NE (picker, nullptr);

    // The handle writes the Colour value and also sets ChangedColour.
    click (picker->getHandles()[8]->getScreenBounds().getCentre());
    EXPECT_TRUE (dispatchMessagesUntil (
        [&] { return parameters.getValue<juce::String> (ZOL::PluginInstance::Colour) == "ff00aeef"; }));
    EXPECT_TRUE (parameters.getValue<bool> (ZOL::PluginInstance::ChangedColour));
    ASSERT_NE (openBox(), nullptr) << "stays open";
    // A second handle in the still-open call-out writes a different colour.
    click (picker->getHandles()[4]->getScreenBounds().getCentre());
    EXPECT_TRUE (dispatchMessagesUntil (
        [&] { return parameters.getValue<juce::String> (ZOL::PluginInstance::Colour) == "ff8dc63f"; }));

    // The swatch shows the new colour only after queued changes are delivered.
    AsyncParameterListener::handlePendingChangesNow();
    EXPECT_EQ (row.getColourSwatch().getCurrentColour(), juce::Colour (0xff8dc63f));
    // This point, 100 pixels in from the editor's bottom-right corner, lies outside the call-out.
    click (editor.getScreenBounds().getBottomRight() - juce::Point<int> (100, 100));
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return openBox() == nullptr; }))
        << "a click elsewhere closes it";
}
