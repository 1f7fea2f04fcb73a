/*
 * Tests a colour swatch that, once clicked, opens a call-out box holding a picker of the sixteen
 * palette colours. The fixture puts a 17×17 swatch on the desktop with a listener that counts
 * calls and records the swatch's colour at each one. TearDown destroys the swatch and then pumps
 * messages until no call-out is left. Picks reach the listener only by message, so each test
 * dispatches pending messages before it counts calls. The listener reads the swatch only while its
 * pointer is set, so a test that destroys the swatch must clear it.
 */
#include "list/ListTestHelpers.h"
#include "ui/theme/ZolLookAndFeel.h"

#include "EditorFixture.h"

#include <gtest/gtest.h>

namespace
{
struct CountingListener : ColourListener
{
    void selectedColourChanged() override
    {
        // Recording the swatch's colour at call time proves the swatch already shows the new
        // colour when the listener is told.
        ++calls;
        if (swatch != nullptr)
            seen.add (swatch->getCurrentColour());
    }
    ColourComponent* swatch = nullptr;
    int calls = 0;
    juce::Array<juce::Colour> seen;
};

using Palette = ZolLookAndFeel::Palette;

class ColourPickerTest : public EditorFixture
{
protected:
    void SetUp() override
    {
        swatch = std::make_unique<ColourComponent> (&listener);
        listener.swatch = swatch.get();
        swatch->setBounds (10, 10, 17, 17);
        swatch->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        swatch->setVisible (true);
    }

    void TearDown() override
    {
        swatch.reset();
        // The boxes close by message.
        EXPECT_TRUE (dispatchMessagesUntil ([] { return findBox() == nullptr; }));
    }

    static juce::CallOutBox* findBox()
    {
        // Finds the first CallOutBox among the desktop's top-level components, or null if there is
        // none open.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
                return box;
        return nullptr;
    }

    static void pick (ZolColourPicker& picker, int handle)
    {
        // A pick is a mouse-up on a handle. Handle i carries the palette's (i + 1)th colour, so
        // index 0 is colour1 and 5 is colour6.
        picker.mouseUp (mouseEventOn (*picker.getHandles()[handle]));
    }

    CountingListener listener;
    std::unique_ptr<ColourComponent> swatch;
};
} // namespace

TEST_F (ColourPickerTest, AClickOpensTheSixteenColoursInACallOutBesideTheSwatch)
{
    swatch->setCurrentColour (juce::Colours::white);
    // A release on the swatch is what opens the box.
    swatch->mouseUp (mouseEventOn (*swatch));
    auto* box = findBox();
    ASSERT_NE (box, nullptr);
    auto* picker = pickerIn (box);
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getBounds().getWidth(), 100);
    EXPECT_EQ (picker->getSelectedColour(), juce::Colours::white) << "starts on the swatch's colour";

    ASSERT_EQ (picker->getHandles().size(), 16);
    for (int i = 0; i < 16; ++i)
    {
        const auto* handle = picker->getHandles()[i];
        EXPECT_EQ (handle->getHandleColour(), Palette::inOrder()[i]);
        // The handles sit on a 4×4 grid of 25 px cells, each inset by 1 and 23 px square, which is
        // why the picker is 100 wide. For example, handle 5 is at column 1, row 1, so its bounds
        // are (26, 26, 23, 23).
        EXPECT_EQ (handle->getBounds(), juce::Rectangle<int> ((i % 4) * 25 + 1, (i / 4) * 25 + 1, 23, 23))
            << i;
    }
    // Opening the picker, or starting on the swatch's colour, tells the listener nothing.
    EXPECT_EQ (listener.calls, 0);
}

// Picks arrive by message: one listener call per distinct colour, the last of quick picks wins, and
// the picker stays open for more.
TEST_F (ColourPickerTest, PicksReachTheListenerOncePerNewColour)
{
    swatch->setCurrentColour (juce::Colours::white);
    auto& box = swatch->showPicker();
    juce::Component::SafePointer<juce::Component> openBox (&box);
    auto* picker = pickerIn (&box);
    ASSERT_NE (picker, nullptr);

    pick (*picker, 0);
    EXPECT_EQ (listener.calls, 0) << "not before the message arrives";
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return listener.calls == 1; }));
    EXPECT_EQ (listener.seen, juce::Array<juce::Colour> ({Palette::colour1})) << "the swatch shows it first";

    // Picking the colour already shown, and a mouse-up on the background between the handles, must
    // each leave the count unchanged.
    pick (*picker, 0);
    picker->dispatchPendingMessages();
    // A background mouse-up picks nothing.
    picker->mouseUp (mouseEventOn (*picker));
    picker->dispatchPendingMessages();
    EXPECT_EQ (listener.calls, 1) << "the colour already shown";

    // Two picks before any dispatch collapse into a single call, and the later pick (colour6)
    // wins.
    pick (*picker, 2);
    pick (*picker, 5);
    picker->dispatchPendingMessages();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (swatch->getCurrentColour(), Palette::colour6);

    pick (*picker, 15);
    picker->dispatchPendingMessages();
    EXPECT_EQ (listener.calls, 3);
    EXPECT_EQ (swatch->getCurrentColour(), Palette::colour16);
    EXPECT_NE (openBox.getComponent(), nullptr) << "a pick leaves the picker open";
}

// The call-out outlives a swatch whose row was replaced: its pick goes nowhere and the box closes.
TEST_F (ColourPickerTest, APickAfterTheSwatchIsGoneIsDropped)
{
    auto& box = swatch->showPicker();
    juce::Component::SafePointer<juce::Component> openBox (&box);
    auto* picker = pickerIn (&box);
    ASSERT_NE (picker, nullptr);

    // Clearing the listener's pointer keeps it from reading the destroyed swatch if a call still
    // arrives.
    swatch.reset();
    listener.swatch = nullptr;
    pick (*picker, 3);
    picker->dispatchPendingMessages();
    EXPECT_EQ (listener.calls, 0);
    // Once its swatch is gone, the box closes itself by message without any dismiss from the test.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return openBox == nullptr; }));
}

// Every press begun on the swatch opens the picker wherever it is released, but a press the host cut
// short, which the window code ends far outside every window, opens nothing.
TEST_F (ColourPickerTest, EveryReleaseOpensThePickerButAPressCutShortDoesNot)
{
    struct Case
    {
        const char* what;
        juce::Point<float> at;
        bool opens;
    };
    // The last point is the screen position (-1e6, -1e6) converted into the swatch's own
    // coordinates.
    const Case cases[] = {
        {"over the swatch", {8.0f, 8.0f}, true},
        {"three pixels beyond its corner", {-3.0f, -1.0f}, true},
        {"far across the screen", {900.0f, 600.0f}, true},
        {"where a press cut short ends",
         swatch->getLocalPoint (nullptr, juce::Point<float> (-1.0e6f, -1.0e6f)), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> down (8.0f, 8.0f);
        // Each event presses at (8, 8) inside the swatch and is flagged as dragged, so only the
        // release point differs between cases.
        swatch->mouseUp (juce::MouseEvent (
            juce::Desktop::getInstance().getMainMouseSource(), c.at, {},
            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY, swatch.get(), swatch.get(), now, down, now, 1, true));
        auto* box = findBox();
        EXPECT_EQ (box != nullptr, c.opens);
        // Dismissing the box and waiting for it to close makes each case start with no box open.
        if (box != nullptr)
            box->dismiss();
        EXPECT_TRUE (dispatchMessagesUntil ([] { return findBox() == nullptr; }));
    }
}
