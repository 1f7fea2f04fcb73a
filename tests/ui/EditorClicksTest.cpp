// Real clicks on an editor window on the private X server: xdotool moves the pointer and presses the
// button as a user would, and the editor hears it through its window like any click.
#include "parameters/FourCC.h"
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "ImpulseResponse.h"
#include "Xdotool.h"
#include "engine/ZolAudioSignalPath.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "scene/RoomSimulatorSetup.h"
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
        ASSERT_TRUE (
            dispatchMessagesUntil ([&] { return editor.isShowing() && editor.getPeer() != nullptr; }));
    }

    /** Presses and releases the left button over a point of a component (its centre by default), in
        coordinates of the component's own window, wherever the window manager put it. */
    static bool click (juce::Component& target, juce::Point<int> local = {-1, -1})
    {
        if (local.x < 0)
            local = target.getLocalBounds().getCentre();
        const auto id = xWindowOf (target);
        if (id.isEmpty())
            return false;
        const auto p = target.getTopLevelComponent()->getLocalPoint (&target, local);
        return xdotool ({"windowmap", "--sync", id})
               && xdotool ({"mousemove", "--window", id, "--sync", juce::String (p.x), juce::String (p.y)})
               && xdotool ({"click", "1"});
    }

    /** An impulse through the instance: the sample at which the output is loudest, -1 for silence over
        half a second. With the early reflections alone that is the room's strongest early reflection.
        Message thread, as the frames arrive there in these tests. */
    static int loudestSample (ZolAudioProcessor& processor)
    {
        const auto response = impulseResponse (processor);
        int loudest = -1;
        float level = 1.0e-4f;
        for (int start = 0; start < response.getNumSamples(); start += 256)
            for (int c = 0; c < 2; ++c)
                for (int i = start; i < start + 256; ++i)
                    if (std::abs (response.getSample (c, i)) > level)
                    {
                        level = std::abs (response.getSample (c, i));
                        loudest = i;
                    }
        return loudest;
    }

    /** Probes until three responses in a row peak at the same sample and `accept` takes it. */
    static int settledPeak (ZolAudioProcessor& processor, const std::function<bool (int)>& accept)
    {
        int last = -2, inARow = 0;
        const bool settled = dispatchMessagesUntil (
            [&]
            {
                const int first = loudestSample (processor);
                inARow = first == last && accept (first) ? inARow + 1 : 0;
                last = first;
                return inARow >= 2;
            });
        return settled ? last : -1;
    }

    static const SoundSourceRenderBuffer* frameOf (ZolAudioProcessor& processor)
    {
        auto& chain = dynamic_cast<ZolAudioSignalPath&> (*processor.getSignalPath().getSignalPath());
        return chain.getRoomSimulator().getFrameManager().getCurrentFrame();
    }

    static int roomRendered (ZolAudioProcessor& processor)
    {
        auto* frame = frameOf (processor);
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
    EXPECT_TRUE (dispatchMessagesUntil (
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
    // The early reflections alone: the loudest is the room's strongest early reflection.
    RoomSimulatorSetup reflectionsOnly;
    reflectionsOnly.directSignalOn = false;
    own.getInstanceParameters().setValue (ZOL::RoomSimulator::Setup, reflectionsOnly.toVar(),
                                          juce::sendNotification);
    auto& editor = openEditor (own);
    showOnScreen (editor);
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            loudestSample (own);
            return roomRendered (own) == fourCC ("CoHA") && !frameOf (own)->setup.directSignalOn;
        }));
    const int hallReflection = settledPeak (own, [] (int first) { return first > 0; });
    ASSERT_GT (hallReflection, 0);

    auto& gallery = editor.getGroupControls().getRoomSetup().getRoomChooser();
    ASSERT_TRUE (click (gallery, {40, 12}));
    juce::Component* menu = nullptr;
    ASSERT_TRUE (dispatchMessagesUntil (
        [&] { return (menu = juce::Component::getCurrentlyModalComponent()) != nullptr; }));

    juce::Array<juce::Component*> items;
    for (auto* item : menu->getChildren())
        if (item->isVisible() && item->getHeight() > 0)
            items.add (item);
    std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    ASSERT_EQ (items.size(), 10);

    // A menu takes no release within its first 250 ms, so that the press that opened it chooses nothing.
    const auto opened = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return juce::Time::getMillisecondCounter() > opened + 300; }));
    ASSERT_TRUE (click (*items[8])); // Cathedral
    ASSERT_TRUE (dispatchMessagesUntil (
        [] { return groupParameters (2).getValue<int> (ZOL::Room::RoomID) == fourCC ("Cath"); }));
    EXPECT_EQ (gallery.getElementName (gallery.getCurrentIndex()), "Cathedral");

    EXPECT_TRUE (dispatchMessagesUntil (
        [&]
        {
            loudestSample (own);
            return roomRendered (own) == fourCC ("Cath");
        }));
    const int cathedralReflection =
        settledPeak (own, [&] (int first) { return first > 0 && first != hallReflection; });
    EXPECT_GT (cathedralReflection, 0) << "Concert Hall A's reflections peaked at " << hallReflection;
}
