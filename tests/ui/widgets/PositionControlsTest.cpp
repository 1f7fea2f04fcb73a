/*
 * Tests the position panel's four bars: how the angle wraps, how typed text is clamped, rounded
 * and read with its unit, that values the owner sets pass through untouched and unannounced, that
 * every user move fires onMove, and the two-column layout. The helpers drive each bar the way a
 * user does. They fake a mouse press, drag and release from the bar's centre, or they set the text
 * of the bar's Label text box with synchronous notification. The fixture counts every onMove call
 * in owner.
 */
#include "DispatchMessages.h"
#include "theme/ThemeFixture.h"

#include "ui/widgets/PositionControls.h"

namespace
{
/** Counts the change callbacks the panel's owner gets. */
struct ChangeCounter
{
    int calls = 0;
};

// The final argument marks the event as a drag only when it lies away from the press point, and
// its click count is 1.
juce::MouseEvent mouseOn (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f,
                             0.0f, 0.0f, 0.0f, &c, &c, now, downAt, now, 1, position != downAt);
}

/** A vertical drag over the bar by dy pixels (negative is up), from its middle. */
void drag (juce::Slider& bar, float dy)
{
    const auto from = bar.getLocalBounds().getCentre().toFloat();
    bar.mouseDown (mouseOn (bar, from, from));
    bar.mouseDrag (mouseOn (bar, from.translated (0.0f, dy), from));
    bar.mouseUp (mouseOn (bar, from.translated (0.0f, dy), from));
}

/** The bar's text box, where the user types. */
juce::Label& textBoxOf (juce::Slider& bar)
{
    // Returns the bar's first Label child, which is its text box. It throws instead of returning
    // null, so a missing box fails the test and is never touched.
    for (auto* child : bar.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return *label;
    throw std::runtime_error ("a bar without a text box");
}

void type (juce::Slider& bar, const juce::String& text)
{
    // With synchronous notification the bar reads the text before setText returns, so its value
    // can be checked straight away.
    textBoxOf (bar).setText (text, juce::sendNotificationSync);
}

class PositionControlsTest : public ThemeFixture
{
protected:
    PositionControlsTest()
    {
        // At this width each bar is 92 px wide (see the layout test).
        panel.setBounds (0, 0, 230, PositionControls::panelHeight);
        panel.onMove = [this] { ++owner.calls; };
    }

    PositionControls panel;
    ChangeCounter owner;
};
} // namespace

TEST_F (PositionControlsTest, TheAngleWrapsAtBothEndsWhetherDraggedOrTyped)
{
    // The cases show the ends 181 and -180 wrapping by 360, to -179 and 180. A value beyond an end
    // stops there first and then wraps, so a typed 200 gives -179 and -500 gives 180. A typed 45.4
    // gives 45. A 50 px drag is a fifth of 250 px, 72.2 degrees, and it lands on 72.
    auto& angle = panel.angleSlider;
    struct Case
    {
        const char* what;
        double start;
        std::function<void()> act;
        double expected;
    };
    // A drag of 250 px spans the whole range (JUCE's default sensitivity), 361 degrees.
    for (const auto& c :
         {Case{"drag past the top", 170.0, [&] { drag (angle, -2000.0f); }, -179.0},
          Case{"drag past the bottom", -170.0, [&] { drag (angle, 2000.0f); }, 180.0},
          Case{"drag up a fifth of the full extent", 0.0, [&] { drag (angle, -50.0f); }, 72.0},
          Case{"typed 181", 0.0, [&] { type (angle, "181"); }, -179.0},
          Case{"typed -180", 0.0, [&] { type (angle, "-180"); }, 180.0},
          Case{"typed 200", 0.0, [&] { type (angle, "200"); }, -179.0},
          Case{"typed -500deg", 0.0, [&] { type (angle, "-500deg"); }, 180.0},
          Case{"typed 180", 0.0, [&] { type (angle, "180"); }, 180.0},
          Case{"typed -179", 0.0, [&] { type (angle, "-179"); }, -179.0},
          Case{"typed 45.4", 0.0, [&] { type (angle, "45.4"); }, 45.0}})
    {
        // Setting the start without notification makes sure no earlier case's callback runs during
        // this one.
        angle.setValue (c.start, juce::dontSendNotification);
        c.act();
        EXPECT_EQ (angle.getValue(), c.expected) << c.what;
        EXPECT_GE (angle.getValue(), -179.0) << c.what;
        EXPECT_LE (angle.getValue(), 180.0) << c.what;
        // The text box must show the wrapped value's own text, not the text that was typed.
        EXPECT_EQ (textBoxOf (angle).getText(), angle.getTextFromValue (angle.getValue())) << c.what;
    }
}

TEST_F (PositionControlsTest, TypedPositionsStayWithinTheBarsRangeAndReadWithTheirUnit)
{
    panel.xSlider.setRange (-10.0, 10.0, 0.1);
    // "12" and "-40m" stop at the range ends 10 and -10, and the "m" suffix is accepted. "3.26"
    // snaps to the 0.1 step as 3.3.
    for (auto [text, expected] : {std::pair{"12", 10.0}, {"-40m", -10.0}, {"3.26", 3.3}, {"-2.5m", -2.5}})
    {
        type (panel.xSlider, text);
        EXPECT_NEAR (panel.xSlider.getValue(), expected, 1.0e-9) << text;
    }
    // The height shows one decimal with "m", and the angle shows whole degrees with "deg".
    panel.heightSlider.setValue (12.0, juce::dontSendNotification);
    EXPECT_EQ (textBoxOf (panel.heightSlider).getText(), "12.0m");
    panel.angleSlider.setValue (90.0, juce::dontSendNotification);
    EXPECT_EQ (textBoxOf (panel.angleSlider).getText(), "90deg");
}

TEST_F (PositionControlsTest, ValuesTheOwnerSetsAreNeitherWrappedNorAnnounced)
{
    // Because it is set without notification, 181 stays 181 here, even though a user entry of 181
    // would wrap.
    panel.angleSlider.setValue (181.0, juce::dontSendNotification);
    panel.xSlider.setValue (3.0, juce::dontSendNotification);
    // Pumping every posted message first means an announcement sent asynchronously would also have
    // shown up in the count.
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_EQ (panel.angleSlider.getValue(), 181.0);
    EXPECT_EQ (owner.calls, 0);
}

TEST_F (PositionControlsTest, EveryBarTheUserMovesIsAnnouncedAtOnce)
{
    // The owner learns of a move while the set it was made in is still the one shown.
    const std::pair<juce::Slider*, std::function<void()>> moves[] = {
        {&panel.xSlider, [this] { drag (panel.xSlider, -30.0f); }},
        {&panel.heightSlider, [this] { drag (panel.heightSlider, -30.0f); }},
        {&panel.angleSlider, [this] { type (panel.angleSlider, "45"); }},
        {&panel.ySlider, [this] { type (panel.ySlider, "4"); }}};
    // No messages are dispatched, so the count must rise inside the move call itself. Each bar is
    // checked on its own, with the suffix naming it in a failure.
    for (const auto& [bar, move] : moves)
    {
        const int before = owner.calls;
        move();
        EXPECT_GT (owner.calls, before) << bar->getTextValueSuffix();
    }
}

TEST (PositionControlsLayout, BarsShareTheWidthInTwoColumns)
{
    PositionControls panel;
    // The bar width s is (width - 46) / 2 in integer division: 230 and 231 both give 92, 232 gives
    // 93, and 46 gives 0. The left column starts at x = 10, the right one 36 px after the left
    // ends, and the rows are 20 px tall.
    for (auto [width, s] : {std::pair{230, 92}, {231, 92}, {232, 93}, {46, 0}})
    {
        panel.setSize (width, PositionControls::panelHeight);
        EXPECT_EQ (panel.xSlider.getBounds(), juce::Rectangle<int> (10, 0, s, 20)) << width;
        EXPECT_EQ (panel.ySlider.getBounds(), juce::Rectangle<int> (10, 20, s, 20)) << width;
        EXPECT_EQ (panel.heightSlider.getBounds(), juce::Rectangle<int> (s + 46, 0, s, 20)) << width;
        EXPECT_EQ (panel.angleSlider.getBounds(), juce::Rectangle<int> (s + 46, 20, s, 20)) << width;
    }
}
