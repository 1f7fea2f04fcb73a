/*
 * Tests ZolLookAndFeel in three ways. Its pure helpers are checked first, computing a knob light's
 * arc and a file row's text. Next come the colours it registers. Under ThemeFixture, with the look
 * and feel as the process default, the remaining tests check how slider text boxes, labels and
 * popup menu items come out.
 */
#include "theme/ThemeFixture.h"

#include "ui/theme/ZolColours.h"
#include "ui/widgets/ZolLabel.h"

#include <cmath>

namespace
{
// Converts degrees to float radians, the unit knobLightAngles returns; for example, 135 degrees
// gives about 2.356.
float degrees (double d)
{
    return (float) (d * juce::MathConstants<double>::pi / 180.0);
}
} // namespace

TEST (ZolLookAndFeelKnob, LightShowsFromTwelveOClockForSymmetricRangesAndFromTheStartOtherwise)
{
    struct Case
    {
        double proportion, minimum, maximum;
        float from, to;
    };
    // Angles span a 270 degree sweep from -135 degrees. For a symmetric range the arc runs between
    // the value's angle and a 2.5 degree margin past 12 o'clock, so a centred value still lights a
    // 5 degree wedge. Any other range lights from -135 degrees to the value's angle, and 0.5 maps
    // to 0.5 * 270 - 135 = 0.
    const Case cases[] = {
        {0.5, -20, 20, degrees (-2.5), degrees (2.5)},   // centred: a 5 degree wedge about 12 o'clock
        {1.0, -20, 20, degrees (-2.5), degrees (135)},   // maximum
        {0.0, -20, 20, degrees (-135), degrees (2.5)},   // minimum
        {0.25, -20, 20, degrees (-67.5), degrees (2.5)}, // on the way down
        {0.0, 0, 1, degrees (-135), degrees (-130)},     // start: at least 5 degrees show
        {1.0, 0, 1, degrees (-135), degrees (135)},
        {0.5, -10, 20, degrees (-135), degrees (0)}, // not symmetric: from the start
    };
    for (const auto& c : cases)
    {
        // knobLightAngles is static, so the test needs no look and feel instance or slider.
        const auto arc = ZolLookAndFeel::knobLightAngles (c.proportion, c.minimum, c.maximum);
        // Tolerance of 1e-4 radians.
        EXPECT_NEAR (arc.getStart(), c.from, 1.0e-4)
            << c.proportion << " of " << c.minimum << ".." << c.maximum;
        EXPECT_NEAR (arc.getEnd(), c.to, 1.0e-4) << c.proportion << " of " << c.minimum << ".." << c.maximum;
    }
}

TEST (ZolLookAndFeelFileRows, ShowTheNameUpToItsLastDot)
{
    // Everything from the last dot on is dropped, so a name whose only dot is its first character
    // shows as empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Strings.zol2preset", "Strings"},
        {"Solo.Violin.zol2preset", "Solo.Violin"},
        {"noextension", "noextension"},
        {".hidden", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ (ZolLookAndFeel::fileRowText (name), juce::String (shown)) << name;
}

TEST (ZolLookAndFeelColours, TheButtonColourFollowsTheDarkBackground)
{
    // A local instance, not the process default, so findColour reads only the colours this object
    // sets itself.
    ZolLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId),
               ZolLookAndFeel::Colours::darkBackground);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId),
               ZolColours::mainColour.withAlpha ((juce::uint8) 0x19));
    EXPECT_EQ (lookAndFeel.findColour (ZolLookAndFeel::fontColourId), ZolLookAndFeel::Colours::font);
}

using ZolLookAndFeelWidgets = ThemeFixture;

TEST_F (ZolLookAndFeelWidgets, ASlidersTextBoxIsAnEditorLabelOpenedByDoubleClickAndHiddenFromAccessibility)
{
    juce::Slider slider;
    slider.setSliderStyle (juce::Slider::LinearVertical);
    // Setting a text box style makes the slider create its text box through the default look and
    // feel, which here is expected to be a ZolLabel.
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 46, 20);
    auto* box = dynamic_cast<ZolLabel*> (slider.getChildComponent (0));
    for (int i = 0; box == nullptr && i < slider.getNumChildComponents(); ++i)
        box = dynamic_cast<ZolLabel*> (slider.getChildComponent (i));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "s");
    EXPECT_FALSE (box->isEditableOnSingleClick());
    EXPECT_TRUE (box->isEditableOnDoubleClick());
    EXPECT_FALSE (box->isAccessible());
    EXPECT_EQ (box->findColour (juce::Label::textColourId), ZolColours::moduleLabelTextColour);
}

TEST_F (ZolLookAndFeelWidgets, OnlyATextBoxLabelDrawsAField)
{
    const juce::Colour field (0xff101010);
    // Same text, size and justification, so only the name "s", the one the slider's text box
    // carries, decides whether a field is drawn.
    ZolLabel box ("s", "1.0db"), other ("name", "1.0db");
    for (auto* label : {&box, &other})
    {
        label->setSize (46, 20);
        label->setJustificationType (juce::Justification::centred);
    }
    // Below the gloss and right of the centred text.
    EXPECT_EQ (render (box).getPixelAt (41, 16), field);
    // The other label leaves that same pixel transparent.
    EXPECT_EQ (render (other).getPixelAt (41, 16).getAlpha(), 0);
}

TEST_F (ZolLookAndFeelWidgets, ATickedMenuItemIsGoldWithoutATick)
{
    auto draw = [this] (bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 160, 24, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Arguments in order: not a separator, active, not highlighted, ticked as given, no
        // sub-menu, the text, no shortcut, no icon and no text colour.
        lookAndFeel->drawPopupMenuItem (g, {0, 0, 160, 24}, false, true, false, ticked, false, "Church", {},
                                        nullptr, nullptr);
        return image;
    };
    const auto ticked = draw (true), plain = draw (false);
    int gold = 0, differing = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const auto t = ticked.getPixelAt (x, y), p = plain.getPixelAt (x, y);
            // Counts pixels drawn in one image but not the other, so a tick mark drawn only in the
            // ticked item would show up here.
            differing += (t.getAlpha() != 0) != (p.getAlpha() != 0) ? 1 : 0;
            // Gold here means more than half opaque, with red above blue by more than 0x60.
            gold += t.getAlpha() > 0x80 && t.getRed() > t.getBlue() + 0x60 ? 1 : 0;
        }
    EXPECT_GT (gold, 10);
    EXPECT_EQ (differing, 0) << "a tick mark changed the item's shape";
}
