/*
 * Checks that each kind of edit the editor makes changes a parameter set's saved values and also
 * makes the processor report a non-parameter project change, which HostEar counts in
 * projectChanges. Each case names the set it should change (the shown group, or for the source
 * drag the instance's own set) and an edit that drives a real control: choosers, knobs, a mixer
 * fader, stage drags, wheel zoom and a mouse pan. For each case the loop flushes pending work,
 * snapshots that set's block, zeroes the counter, runs the edit and then dispatches messages until
 * the block differs. A second test checks that opening and closing an editor reports no project
 * change at all.
 */
#include "EditorFixture.h"
#include "HostEar.h"
#include "scene/MicrophoneArray.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"
#include "ui/stage/MicrophoneSetupControl.h"
#include "ui/stage/SoundSourceComponent.h"

#include <gtest/gtest.h>

namespace
{
/** Every value of a set, as its saved block holds them. */
juce::MemoryBlock blockOf (PluginParameters& set)
{
    juce::MemoryOutputStream out;
    // Writes the values of every identifier the set has, so comparing two blocks shows a change to
    // any one of them.
    set.writeValuesToStream (out, set.getIdentifiers());
    return out.getMemoryBlock();
}

// Searches the canvas's direct children for the SoundSourceComponent bound to this instance; it
// throws instead of returning a dummy, so a missing item ends the case with an error.
SoundSourceComponent& sourceItemOf (StageCanvas& canvas, PluginInstance& instance)
{
    for (auto* child : canvas.getChildren())
        if (auto* item = dynamic_cast<SoundSourceComponent*> (child);
            item != nullptr && item->getInstance() == &instance)
            return *item;
    throw std::runtime_error ("no source item");
}

// Builds an event on c with no modifiers, zero pressure and tilt, and one click; the dragged flag
// is set only when position differs from downAt, so (50,50) from (50,50) is a plain press and
// (30,40) from (50,50) is a drag.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, position != downAt);
}

using EveryEditSavedTest = EditorFixture;
} // namespace

// A host that asks "save changes?" only for a changed project must hear of every edit the editor makes,
// of the group's values too, which only the editor's own instance can tell it about.
TEST_F (EveryEditSavedTest, TheHostHearsOfEveryEditOfTheGroupAndTheStage)
{
    auto& processor = addProcessor();
    addProcessor();
    auto& editor = openEditor (processor);
    // A fixed size gives the stage canvas bounds before stage points are turned into pixels and
    // screen positions.
    editor.setSize (1350, 800);
    // Group 1 is the group a newly opened editor shows, so every "group" case below should change
    // this set.
    auto& group = groupParameters (1);
    auto& instanceSet = processor.getInstanceParameters();
    auto& room = editor.getGroupControls().getRoomSetup();
    auto& microphones = editor.getGroupControls().getMicrophoneSetup();
    auto& mixer = editor.getGroupControls().getMixer();
    auto& canvas = editor.getStagePanel().getCanvas();
    HostEar host (processor);

    // Where a stage point lies on the screen: the drags hand the handles screen positions.
    const auto screenAt = [&canvas] (float x, float y) {
        // Stage coordinates go to canvas pixels through toPixels, then to screen coordinates,
        // because positionChanged takes screen positions.
        return canvas.localPointToGlobal (canvas.toPixels ({x, y}));
    };

    // One edit: a label for failure messages, the set whose block must change, and the action that
    // changes it.
    struct Case
    {
        const char* what;
        PluginParameters& changed;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"room", group,
         [&] { room.getRoomChooser().menuItemChosen (room.getRoomChooser().getCurrentIndex() + 2); }},
        {"seating", group,
         [&] {
             room.getSeatingPlanChooser().menuItemChosen (room.getSeatingPlanChooser().getCurrentIndex() + 2);
         }},
        {"gain", group, [&] { room.getGainKnob().setValue (-6.0, juce::sendNotificationSync); }},
        {"dry/wet", group, [&] { room.getDryWetKnob().setValue (40.0, juce::sendNotificationSync); }},
        {"mixer", group,
         [&] { mixer.getStrip (0)->getGainFader().setValue (-3.0, juce::sendNotificationSync); }},
        {"technique", group,
         [&] { microphones.getChooser().menuItemChosen (microphones.getChooser().getCurrentIndex() + 2); }},
        {"array drag", group,
         [&]
         {
             // The reference cast throws std::bad_cast if the canvas's microphone item is some
             // other component.
             dynamic_cast<MicrophoneSetupControl&> (*canvas.getMicrophoneItem())
                 .positionChanged (screenAt (2.0f, 1.0f));
         }},
        {"source drag", instanceSet,
         [&] { sourceItemOf (canvas, instanceOf (processor)).positionChanged (screenAt (-2.0f, 4.0f)); }},
        {"zoom", group,
         [&]
         {
             // A positive vertical wheel step over a point inside the canvas.
             juce::MouseWheelDetails wheel{};
             wheel.deltaY = 0.1f;
             canvas.mouseWheelMove (mouseOn (canvas, {50.0f, 50.0f}, {50.0f, 50.0f}), wheel);
         }},
        {"pan", group,
         [&]
         {
             // Press, drag and release use one down position, so the drag and the release both
             // carry a 20 by 10 pixel movement.
             canvas.mouseDown (mouseOn (canvas, {50.0f, 50.0f}, {50.0f, 50.0f}));
             canvas.mouseDrag (mouseOn (canvas, {30.0f, 40.0f}, {50.0f, 50.0f}));
             canvas.mouseUp (mouseOn (canvas, {30.0f, 40.0f}, {50.0f, 50.0f}));
         }},
    };
    for (const auto& c : cases)
    {
        // Earlier cases may leave queued notifications; they must land before the snapshot and the
        // reset below, or one case's report could be credited to the next.
        AsyncParameterListener::handlePendingChangesNow();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        const auto before = blockOf (c.changed);
        // Reset only after the flush, so only this edit's reports are counted.
        host.projectChanges = 0;
        c.edit();
        // Some edits are made when the message loop next runs.
        EXPECT_TRUE (dispatchMessagesUntil ([&] { return blockOf (c.changed) != before; }))
            << c.what << ": no edit";
        // At least one report, not exactly one, since a single edit may notify the host more than
        // once.
        EXPECT_GE (host.projectChanges, 1) << c.what << ": the host was not told";
    }
}

TEST_F (EveryEditSavedTest, OpeningAndClosingTheEditorChangesNoProject)
{
    auto& processor = addProcessor();
    HostEar host (processor);
    openEditor (processor);
    AsyncParameterListener::handlePendingChangesNow();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    // Destroying the editors closes the editor; the count is read only after that, so closing is
    // checked as well as opening.
    editors.clear();
    EXPECT_EQ (host.projectChanges, 0);
}
