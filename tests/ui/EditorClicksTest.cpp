// Real clicks on an editor window on the private X server: xdotool moves the pointer and presses the
// button as a user would, and the editor hears it through its window like any click.
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "engine/ZolAudioSignalPath.h"
#include "rooms/ZolRooms.h"
#include "ui/panels/RoomSetupComponent.h"

#include <gtest/gtest.h>

namespace
{
class EditorClicks : public EditorFixture
{
protected:
    void TearDown() override
    {
        for (auto& editor : editors)
            editor->removeFromDesktop();
        EditorFixture::TearDown();
    }

    /** Puts the editor in a window of its own. The window manager gives every window the whole screen:
        the editor takes it before, so that the layout the clicks aim at is the one the window keeps. */
    static void showOnScreen (ZolUserInterface& editor)
    {
        editor.setOpaque (true);
        editor.setBounds (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.toFront (true);
        ASSERT_TRUE (dispatchUntil ([&] { return editor.isShowing() && editor.getPeer() != nullptr; }));
    }

    static bool xdotool (const juce::StringArray& arguments)
    {
        juce::StringArray command ("xdotool");
        command.addArray (arguments);
        juce::ChildProcess process;
        return process.start (command) && process.waitForProcessToFinish (60000)
               && process.getExitCode() == 0;
    }

    /** Presses and releases the left button over a point of a component (its centre by default), in
        coordinates of the component's own window, wherever the window manager put it. */
    static bool click (juce::Component& target, juce::Point<int> local = {-1, -1})
    {
        if (local.x < 0)
            local = target.getLocalBounds().getCentre();
        auto* window = target.getTopLevelComponent();
        auto* peer = window->getPeer();
        if (peer == nullptr)
            return false;
        const auto p = window->getLocalPoint (&target, local);
        const auto id = juce::String ((juce::pointer_sized_int) peer->getNativeHandle());
        return xdotool ({"windowmap", "--sync", id})
               && xdotool ({"mousemove", "--window", id, "--sync", juce::String (p.x), juce::String (p.y)})
               && xdotool ({"click", "1"});
    }

    static int roomRendered (ZolAudioProcessor& processor)
    {
        auto& chain = dynamic_cast<ZolAudioSignalPath&> (*processor.getSignalPath().getSignalPath());
        auto* frame = chain.getRoomSimulator().getFrameManager().getCurrentFrame();
        return frame != nullptr && frame->room != nullptr ? frame->room->getID() : 0;
    }
};
} // namespace

TEST_F (EditorClicks, ClickingAGroupButtonShowsThatGroupsStage)
{
    auto& own = addProcessor (1);
    auto& other = addProcessor (3);
    auto& editor = openEditor (own);
    showOnScreen (editor);

    ASSERT_TRUE (click (editor.getToolbar().getGroupButtons().getButton (3)));
    EXPECT_TRUE (dispatchUntil (
        [&]
        {
            return editor.getGroupManager().getSelectedGroup() == 3
                   && editor.getStagePanel().getShownInstances()
                          == juce::Array<PluginInstance*>{&instanceOf (other)};
        }));
    EXPECT_TRUE (editor.getToolbar().getGroupButtons().getButton (3).getToggleState());
}

TEST_F (EditorClicks, ChoosingARoomFromTheGalleryMenuChangesTheRoomTheGroupRenders)
{
    auto& own = addProcessor (2);
    own.prepareToPlay (48000.0, 256);
    auto& editor = openEditor (own);
    showOnScreen (editor);
    ASSERT_TRUE (dispatchUntil ([&] { return roomRendered (own) == fourCC ("CoHA"); }));

    auto& gallery = editor.getGroupControls().getRoomSetup().getRoomChooser();
    ASSERT_TRUE (click (gallery, {40, 12}));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (
        dispatchUntil ([&] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr; }));

    juce::Array<juce::Component*> items;
    for (auto* item : menu->getChildren())
        if (item->isVisible() && item->getHeight() > 0)
            items.add (item);
    std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    ASSERT_EQ (items.size(), 10);

    // A menu takes no release within its first 250 ms, so that the press that opened it chooses nothing.
    const auto opened = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (dispatchUntil ([&] { return juce::Time::getMillisecondCounter() > opened + 300; }));
    ASSERT_TRUE (click (*items[8])); // Cathedral
    ASSERT_TRUE (dispatchUntil (
        [] { return groupParameters (2).getValue<int> (ZOL::Room::RoomID) == fourCC ("Cath"); }));
    EXPECT_EQ (gallery.getElementName (gallery.getCurrentIndex()), "Cathedral");

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    EXPECT_TRUE (dispatchUntil (
        [&]
        {
            buffer.clear();
            own.processBlock (buffer, midi);
            return roomRendered (own) == fourCC ("Cath");
        }));
}
