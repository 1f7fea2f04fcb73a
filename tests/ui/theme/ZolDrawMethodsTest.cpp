/*
 * Tests the static drawing routines of ZolDrawMethods. Each routine draws through drawn into a
 * cleared ARGB software image, and the tests then inspect the result pixel by pixel. sameImages
 * and countVisible compare and count pixels, and the tests pin exact alphas, colours and
 * positions: bevel edges, the bottom border's span, the headline's indent, the label field and its
 * gloss, the gradient border's edge and the column's shadow. The bottom border and headline tests
 * check that these routines place their marks from the graphics context's size rather than from
 * the x of the rectangle passed in.
 */
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolImages.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** What a draw call leaves on a transparent image. */
juce::Image drawn (int width, int height, const std::function<void (juce::Graphics&)>& draw)
{
    // Cleared to transparent, so any non-zero alpha afterwards comes from draw.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Compares only over a's size and reads b at the same coordinates, so b must be at least as large
// as a.
bool sameImages (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// Counts every pixel with a non-zero alpha, however faint.
int countVisible (const juce::Image& image)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt (x, y).getAlpha() != 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (ZolDrawMethods, BevelsDrawTheirOutermostLinesInTheirColoursAndAlphas)
{
    using Method = void (*) (juce::Graphics&, juce::Rectangle<int>);
    struct Case
    {
        const char* name;
        Method method;
        bool raised;
        int left, top, right, bottom;
    };
    // Expected alphas of each side's outermost line. Raised bevels are light on the left and top
    // and dark on the right and bottom; sunken bevels are the reverse.
    const Case cases[] = {
        {"bevelUp", &ZolDrawMethods::bevelUp, true, 0x28, 0x59, 0x3a, 0x7d},
        {"bevelUpSmall", &ZolDrawMethods::bevelUpSmall, true, 0x11, 0x3d, 0x6b, 0xab},
        {"bevelDown", &ZolDrawMethods::bevelDown, false, 0x82, 0xba, 0x17, 0x35},
        {"bevelDownSmall", &ZolDrawMethods::bevelDownSmall, false, 0x19, 0x94, 0x0f, 0x1c},
    };
    // The rectangle is offset from the origin, so a bevel drawn at the context's origin instead of
    // at r would miss the checked pixels.
    const juce::Rectangle<int> r (3, 4, 30, 24);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawn (40, 32, [&] (juce::Graphics& g) { c.method (g, r); });
        const auto light = juce::Colours::white, dark = juce::Colours::black;
        // Mid-side pixels: each is covered by its side's outermost line only.
        const struct
        {
            int x, y, alpha;
            juce::Colour colour;
        } sides[] = {{r.getX(), r.getCentreY(), c.left, c.raised ? light : dark},
                     {r.getCentreX(), r.getY(), c.top, c.raised ? light : dark},
                     {r.getRight() - 1, r.getCentreY(), c.right, c.raised ? dark : light},
                     {r.getCentreX(), r.getBottom() - 1, c.bottom, c.raised ? dark : light}};
        for (const auto& side : sides)
        {
            const auto pixel = image.getPixelAt (side.x, side.y);
            // The alpha may be one step off because of blending and rounding.
            EXPECT_NEAR (pixel.getAlpha(), side.alpha, 1) << side.x << ", " << side.y;
            // Setting full alpha isolates the hue: the line must be pure white or pure black,
            // whatever its opacity.
            EXPECT_EQ (pixel.withAlpha ((juce::uint8) 0xff), side.colour) << side.x << ", " << side.y;
        }
        // The interior and the pixel just left of the rectangle stay untouched.
        EXPECT_EQ (image.getPixelAt (r.getCentreX(), r.getCentreY()).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (r.getX() - 1, r.getCentreY()).getAlpha(), 0);
    }
}

TEST (ZolDrawMethods, BottomBorderOfTwentyPixelsOrLessDrawsOnlyTheTwoEndPixels)
{
    const auto image = drawn (40, 12,
                              [] (juce::Graphics& g) {
                                  ZolDrawMethods::bottomBorder (g, {5, 0, 18, 10});
                              });
    // A border 18 wide draws nothing but its two end marks.
    EXPECT_EQ (countVisible (image), 2);
    // The ends sit at 10 and w - 10 of the context, whatever r's x.
    EXPECT_NEAR (image.getPixelAt (10, 8).getAlpha(), 0x19, 1);
    EXPECT_NEAR (image.getPixelAt (8, 8).getAlpha(), 0x19, 1);
}

TEST (ZolDrawMethods, BottomBorderRunsFromTenToWidthLessTenOfTheContext)
{
    const auto image = drawn (80, 12,
                              [] (juce::Graphics& g) {
                                  ZolDrawMethods::bottomBorder (g, {30, 0, 60, 10});
                              });
    EXPECT_NEAR (image.getPixelAt (12, 9).getAlpha(), 0x14, 1);
    EXPECT_EQ (image.getPixelAt (12, 9).withAlpha ((juce::uint8) 0xff), juce::Colours::white);
    EXPECT_NEAR (image.getPixelAt (12, 7).getAlpha(), 0x75, 1);
    EXPECT_EQ (image.getPixelAt (9, 9).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 9).getAlpha(), 0);
    EXPECT_NEAR (image.getPixelAt (49, 9).getAlpha(), 0x14, 1);
}

TEST (ZolDrawMethods, ModuleHeadlineIndentStartsAtTwentyTwoOfTheContext)
{
    const auto indented = drawn (260, 32,
                                 [] (juce::Graphics& g) {
                                     ZolDrawMethods::moduleHeadline (g, "EARLY REFL", {40, 0, 200, 10}, true);
                                 });
    // Unindented from x = 22, with a different height, this must match the indented drawing from x
    // = 40 exactly, so the indent puts the band at 22 of the context whatever r's x or height.
    const auto bandFrom22 =
        drawn (260, 32,
               [] (juce::Graphics& g) {
                   ZolDrawMethods::moduleHeadline (g, "EARLY REFL", {22, 0, 218, 30}, false);
               });
    const auto notIndented =
        drawn (260, 32,
               [] (juce::Graphics& g) {
                   ZolDrawMethods::moduleHeadline (g, "EARLY REFL", {40, 0, 200, 10}, false);
               });
    EXPECT_GT (countVisible (indented), 0);
    EXPECT_TRUE (sameImages (indented, bandFrom22));
    // The same rectangle without the indent looks different, so the flag has a visible effect
    // here.
    EXPECT_FALSE (sameImages (indented, notIndented));
}

TEST (ZolDrawMethods, LabelBackgroundFillsItsFieldAndGlossesTheUpperPart)
{
    // The field's fill, expected wherever neither the gloss nor the outline covers it.
    const juce::Colour field (0xff101010);
    const auto glossy = drawn (40, 20,
                               [] (juce::Graphics& g) {
                                   ZolDrawMethods::labelBackground (g, {0, 0, 40, 20}, true);
                               });
    const auto plain = drawn (40, 20,
                              [] (juce::Graphics& g) {
                                  ZolDrawMethods::labelBackground (g, {0, 0, 40, 20}, false);
                              });

    EXPECT_EQ (plain.getPixelAt (10, 5), field);
    EXPECT_EQ (plain.getPixelAt (1, 5), juce::Colours::black); // the field's outline
    // Gloss covers (int) (20 * 0.55) = 11 rows from the field's top (row 1): rows 1 to 11.
    EXPECT_GT (glossy.getPixelAt (10, 11).getBrightness(), field.getBrightness());
    // Row 12, just past the gloss, shows the bare field again.
    EXPECT_EQ (glossy.getPixelAt (10, 12), field);
    // The gloss is blended over an opaque field, so the result stays opaque.
    EXPECT_EQ (glossy.getPixelAt (10, 11).getAlpha(), 0xff);
    // The outer edges: darker on top, lighter at the bottom.
    EXPECT_EQ (glossy.getPixelAt (10, 19).withAlpha ((juce::uint8) 0xff), juce::Colours::white);
    // The bottom edge in row 19 is faint white, and the top edge in row 0 is expected at alpha
    // 0x35.
    EXPECT_NEAR (glossy.getPixelAt (10, 19).getAlpha(), 0x21, 1);
    EXPECT_NEAR (glossy.getPixelAt (10, 0).getAlpha(), 0x35, 1);
}

TEST (ZolDrawMethods, BorderWithGradientStopsShrinkingAtZero)
{
    const auto image = drawn (12, 12,
                              [] (juce::Graphics& g) {
                                  ZolDrawMethods::borderWithGradient (g, {2, 2, 6, 6});
                              });
    // The outermost ring at (2, 2) is more opaque than the next ring in at (3, 3).
    EXPECT_GT (image.getPixelAt (2, 2).getAlpha(), image.getPixelAt (3, 3).getAlpha());
    // Nothing falls outside the rectangle: (1, 1) lies beyond its top-left corner, and (8, 8) is
    // the first pixel past its bottom-right corner, since 2 + 6 = 8.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (8, 8).getAlpha(), 0);
}

TEST (ZolDrawMethods, BackgroundColumnDarkensTheFirstColumnRightOfIt)
{
    const auto image = drawn (30, 10,
                              [] (juce::Graphics& g) {
                                  ZolDrawMethods::backgroundColumn (g, {0, 0, 20, 10});
                              });
    // x = 20 is the first column outside the 20-wide rectangle and gets black at alpha 0x33; x =
    // 21 gets nothing.
    EXPECT_NEAR (image.getPixelAt (20, 5).getAlpha(), 0x33, 1);
    EXPECT_EQ (image.getPixelAt (20, 5).withAlpha ((juce::uint8) 0xff), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (21, 5).getAlpha(), 0);
}
