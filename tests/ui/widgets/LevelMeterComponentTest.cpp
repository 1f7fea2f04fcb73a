/*
 * Checks the level meter three ways: the static mapping from decibels to a count of lit segments,
 * how setLevel clamps what it stores, and the painted result read back from a snapshot. Every
 * value in the first table fits floor(33 × ((dB + 100) / 100)^4), which the paint test then uses
 * to choose levels.
 */
#include "ui/widgets/LevelMeterComponent.h"

#include <gtest/gtest.h>

TEST (LevelMeterComponent, LightsTheFourthPowerOfTheLevelsPlaceInItsRange)
{
    struct Case
    {
        double levelDb;
        int lit;
    };
    // Worked example: -6 dB sits at 0.94 of the range, 0.94^4 ≈ 0.781, and 33 × 0.781 ≈ 25.8, so
    // 25 light; -58.2 and -58.3 give 1.008 and 0.998, so they fall on either side of the first
    // segment.
    for (const auto& c : {Case{-100.0, 0}, Case{-60.0, 0}, Case{-58.3, 0}, Case{-58.2, 1}, Case{-50.0, 2},
                          Case{-30.0, 7}, Case{-20.0, 13}, Case{-12.0, 19}, Case{-6.0, 25}, Case{-3.0, 29},
                          Case{-1.0, 31}, Case{0.0, 33}, Case{6.0, 33}, Case{-140.0, 0}})
        EXPECT_EQ (LevelMeterComponent::litSegments (c.levelDb), c.lit) << c.levelDb << " dB";
}

TEST (LevelMeterComponent, ShowsOnlyLevelsOfItsRangeAndKeepsThemUntilTheNext)
{
    LevelMeterComponent meter;
    EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 18, 166));
    EXPECT_EQ (meter.getLevel(), -100.0) << "dark until fed";
    meter.setLevel (6.0);
    EXPECT_EQ (meter.getLevel(), 0.0);
    meter.setLevel (-140.0);
    EXPECT_EQ (meter.getLevel(), -100.0);
    meter.setLevel (-12.5);
    EXPECT_EQ (meter.getLevel(), -12.5);
}

TEST (LevelMeterComponent, PaintsTheLitSegmentsFromTheBottomInColourAndTheRestFaint)
{
    LevelMeterComponent meter;
    for (int expectedLit : {0, 25, 33})
    {
        // These levels give 0, 25 and 33 lit in the table above.
        meter.setLevel (expectedLit == 0 ? -100.0 : expectedLit == 25 ? -6.0 : 0.0);
        const auto image = meter.createComponentSnapshot (meter.getLocalBounds(), true, 1.0f);

        // A segment is lit when its middle shows a colour, not the faint grey of an unlit one; only a
        // lit one has the bright outline, which shows half a pixel into the gap above it.
        int lit = 0;
        bool fromTheBottom = true;
        for (int k = 0; k < LevelMeterComponent::numSegments; ++k)
        {
            // k counts up from the bottom, so its row is flipped: segment j from the top starts at
            // y = 1 + 5j, which puts k = 0 at the lowest row of 5-pixel segments.
            const int top = 1 + 5 * (LevelMeterComponent::numSegments - 1 - k);
            const auto middle = image.getPixelAt (8, top + 2);
            // The saturation test separates a lit colour from the grey of an unlit segment, and
            // full alpha rules out a half-blended edge.
            const bool coloured = middle.getSaturation() > 0.5f && middle.getAlpha() == 0xff;
            const bool outlined = image.getPixelAt (8, top - 1).getAlpha() > 0x1c;
            EXPECT_EQ (outlined, coloured) << "segment " << k << " of " << expectedLit << " lit";
            if (coloured)
            {
                // This stays true only while each coloured segment's index equals the number lit
                // below it, so any unlit gap under a lit segment fails.
                fromTheBottom = fromTheBottom && lit == k;
                ++lit;
            }
        }
        EXPECT_EQ (lit, expectedLit);
        EXPECT_TRUE (fromTheBottom);
    }
}
