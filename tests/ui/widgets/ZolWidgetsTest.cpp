/*
 * Tests the themed widgets with the fixture's look-and-feel and render helper. It covers default
 * sizes taken from the skins and how each button kind tints its skin by state. It also checks that
 * switches ignore their text, the fader's layout, that the wheel over a slider's text box is
 * swallowed, and where a label's editor places its text. Colour checks read one face pixel and
 * compare it with the matching skin pixel under a tint at a given alpha, allowing 2 per channel.
 */
#include "theme/ThemeFixture.h"

#include "ui/theme/ZolColours.h"
#include "ui/widgets/ZolButton.h"
#include "ui/widgets/ZolButtonLarge.h"
#include "ui/widgets/ZolHorizontalFader.h"
#include "ui/widgets/ZolLabel.h"
#include "ui/widgets/ZolMuteButton.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolSoloButton.h"
#include "ui/widgets/ZolToggleButton.h"

namespace
{
/** The colour a veil of colour at alpha gives over an opaque pixel. */
juce::Colour veiled (juce::Colour under, juce::Colour colour, int alpha)
{
    // This composites the tint at the given alpha over the skin pixel. For example, white at 0x19
    // (about a tenth) lifts each channel about a tenth of the way to 255.
    return under.overlaidWith (colour.withAlpha ((juce::uint8) alpha));
}

void expectNear (juce::Colour actual, juce::Colour expected)
{
    // The 2-per-channel tolerance absorbs rounding from compositing.
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2)
        << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2)
        << actual.toString() << " vs " << expected.toString();
}

// A point of the face that no text covers.
constexpr int faceX = 5, faceY = 21;
} // namespace

using ZolWidgets = ThemeFixture;

TEST_F (ZolWidgets, ButtonsTakeTheirSkinsSize)
{
    ZolButton button;
    ZolOnOffButton onOff;
    ZolSoloButton solo;
    ZolMuteButton mute;
    ZolButtonLarge large;
    ZolToggleButton toggle;
    ZolHorizontalFader fader;
    // The four small buttons all take a 29×29 skin.
    for (juce::Component* c : std::initializer_list<juce::Component*>{&button, &onOff, &solo, &mute})
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (0, 0, 29, 29));
    EXPECT_EQ (large.getBounds(), juce::Rectangle<int> (0, 0, 70, 29));
    EXPECT_EQ (toggle.getBounds(), juce::Rectangle<int> (0, 0, 16, 16));
    EXPECT_EQ (fader.getBounds(), juce::Rectangle<int> (0, 0, 100, 44));
}

TEST_F (ZolWidgets, SoloAndMuteOnShowThePressedSkinAndTheirTintWithoutTheMouse)
{
    // The two skins must differ at the face point, or the later checks could not tell pressed from
    // up.
    const auto pressed = ZolImages::buttonPressedImage.getPixelAt (faceX, faceY);
    const auto up = ZolImages::buttonImage.getPixelAt (faceX, faceY);
    ASSERT_NE (pressed, up);

    struct Case
    {
        const char* name;
        std::unique_ptr<juce::Button> button;
        juce::Colour tint;
        int onAlpha, offAlpha;
    };
    // Solo tints with gold and mute with red. Each shows a weaker veil over the up skin when off,
    // and a stronger one over the pressed skin when on.
    Case cases[] = {{"solo", std::make_unique<ZolSoloButton>(), juce::Colour (0xffc28a12), 0x30, 0x1e},
                    {"mute", std::make_unique<ZolMuteButton>(), juce::Colour (0xffff0000), 0x25, 0x17}};
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectNear (render (*c.button).getPixelAt (faceX, faceY), veiled (up, c.tint, c.offAlpha));
        c.button->setToggleState (true, juce::dontSendNotification);
        expectNear (render (*c.button).getPixelAt (faceX, faceY), veiled (pressed, c.tint, c.onAlpha));
    }
}

TEST_F (ZolWidgets, ButtonsShowThePressedSkinOnlyWhileDownAndTheVeilWhileHovered)
{
    const auto pressed = ZolImages::buttonPressedImage.getPixelAt (faceX, faceY);
    const auto up = ZolImages::buttonImage.getPixelAt (faceX, faceY);
    ZolButton button;
    button.setButtonText ("1");
    // For a plain button the toggle state alone changes nothing: it still shows the up skin with
    // no veil.
    button.setToggleState (true, juce::dontSendNotification);
    expectNear (render (button).getPixelAt (faceX, faceY), up);
    // Hover adds a white veil at 0x19 over the up skin, and pressing swaps in the pressed skin
    // under the same veil.
    button.setState (juce::Button::buttonOver);
    expectNear (render (button).getPixelAt (faceX, faceY), veiled (up, juce::Colours::white, 0x19));
    button.setState (juce::Button::buttonDown);
    expectNear (render (button).getPixelAt (faceX, faceY), veiled (pressed, juce::Colours::white, 0x19));
}

TEST_F (ZolWidgets, ALargeButtonKeepsItsSkinWhenPressedAndTurnsGoldWhenOn)
{
    const auto skin = ZolImages::buttonLargeImage.getPixelAt (faceX, faceY);
    ZolButtonLarge button;
    // A pressed large button keeps its single skin under a white veil at 0x33, and when on it
    // shows the main colour at 0x7f instead.
    button.setState (juce::Button::buttonDown);
    expectNear (render (button).getPixelAt (faceX, faceY), veiled (skin, juce::Colours::white, 0x33));
    button.setState (juce::Button::buttonNormal);
    button.setToggleState (true, juce::dontSendNotification);
    expectNear (render (button).getPixelAt (faceX, faceY), veiled (skin, ZolColours::mainColour, 0x7f));
}

TEST_F (ZolWidgets, SwitchesNeverShowTheirText)
{
    ZolOnOffButton onOff;
    ZolToggleButton toggle;
    for (juce::Button* button : std::initializer_list<juce::Button*>{&onOff, &toggle})
    {
        // Pixel-exact comparison of renders with and without text shows the text is never drawn.
        const auto without = render (*button);
        button->setButtonText ("ON");
        const auto with = render (*button);
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < with.getWidth(); ++x)
                ASSERT_EQ (with.getPixelAt (x, y), without.getPixelAt (x, y)) << x << ", " << y;
    }
}

TEST_F (ZolWidgets, AFaderHasATrackAreaOfTwentyFourAboveItsTextBox)
{
    ZolHorizontalFader fader;
    // For a 100×44 fader, the text box is 46×20, centred ((100 - 46) / 2 = 27) below a 24 px
    // track. The track is inset 25 px at each side, leaving 50.
    const auto layout = lookAndFeel->getSliderLayout (fader);
    EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (27, 24, 46, 20));
    // The thumb travels 25 pixels inside each end.
    EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (25, 0, 50, 24));
}

TEST_F (ZolWidgets, TheWheelOverASlidersTextBoxLeavesTheSliderAlone)
{
    juce::Slider slider;
    slider.setBounds (0, 0, 100, 44);
    slider.setRange (0.0, 10.0);
    slider.setValue (5.0);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 46, 20);
    // This finds the slider's text box, its Label child.
    juce::Label* box = nullptr;
    for (int i = 0; i < slider.getNumChildComponents(); ++i)
        if (auto* label = dynamic_cast<juce::Label*> (slider.getChildComponent (i)))
            box = label;
    ASSERT_NE (box, nullptr);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 1.0f;
    // The event sits at (10, 10) on the text box, and the box is its event component.
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f},
                                  juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, box, box,
                                  juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(),
                                  0, false);
    // Proves the event reaches the slider when it is not swallowed.
    slider.mouseWheelMove (event.getEventRelativeTo (&slider), wheel);
    // The wheel sent straight to the slider changed the value, so the unchanged value checked
    // later can only mean the box swallowed it.
    ASSERT_NE (slider.getValue(), 5.0);
    slider.setValue (5.0);

    // The same wheel delivered to the box must leave the value at 5.
    box->mouseWheelMove (event, wheel);
    EXPECT_EQ (slider.getValue(), 5.0);
}

TEST_F (ZolWidgets, EditingALabelPlacesTheTextWhereTheLabelDrewIt)
{
    struct Case
    {
        const char* name;
        int side, topIndent;
        float height;
    };
    // Each case's label name selects its own editor metrics: side border, top indent and font
    // height.
    const Case cases[] = {{"s", 3, 3, 14.0f}, {"name", 0, 2, 16.0f}};
    // An editor takes the keyboard focus, which only a component on the screen can have.
    juce::Component window;
    window.setBounds (0, 0, 100, 40);
    window.addToDesktop (0);
    window.setVisible (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZolLabel label (c.name, "12.5");
        label.setSize (60, 20);
        window.addAndMakeVisible (label);
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // The editor's top border is 2 and its bottom border 0, with the side border per case.
        EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (2, c.side, 0, c.side));
        EXPECT_EQ (editor->getLeftIndent(), 0);
        EXPECT_EQ (editor->getTopIndent(), c.topIndent);
        EXPECT_FLOAT_EQ (editor->getFont().getHeight(), c.height);
        EXPECT_EQ (editor->getFont().getTypefaceName(), "Lumaris Condensed");
        // Hiding with true throws away the edit, so the next case starts from a clean label.
        label.hideEditor (true);
    }
}
