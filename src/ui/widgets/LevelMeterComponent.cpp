/*
 * Draws a fixed column of segments for one stored level in dB. The segment outlines and the
 * gradient are built once in the constructor. setLevel clamps the level and repaints. paint fills
 * every segment dim, then clips to the lit height from the bottom and fills the same path again
 * with the gradient and a bright outline. litSegments turns dB into a count of lit segments and is
 * static, so it can be called without a component.
 */
#include "ui/widgets/LevelMeterComponent.h"

namespace
{
// Segments are 4 px tall every 5 px, which leaves 1 px gaps, starting 1 px from the top and 1 px
// from the left.
constexpr int segmentX = 1, segmentTop = 1, segmentPitch = 5, segmentWidth = 16, segmentHeight = 4;
constexpr float yellowPlace = 0.7f;
const juce::Colour meterBackground{0x0c000000}, unlitSegment{0x19ffffff}, litOutline{0x4cffffff};
} // namespace

LevelMeterComponent::LevelMeterComponent()
{
    // y runs 1, 6, ... 161, which gives 33 segments, matching numSegments for a height of 166.
    for (int y = segmentTop; y < meterHeight; y += segmentPitch)
        segments.addRectangle ((float) segmentX, (float) y, (float) segmentWidth, (float) segmentHeight);
    setSize (meterWidth, meterHeight);

    // This is done after setSize so that getHeight is 166. Green is at the bottom edge and red at
    // the top.
    gradient = juce::ColourGradient (juce::Colours::green, 0.0f, (float) getHeight(), juce::Colours::red,
                                     0.0f, 0.0f, false);
    // Yellow sits 70 percent of the way up from the bottom.
    gradient.addColour (yellowPlace, juce::Colours::yellow);
}

// The factor 0.01 maps the 100 dB range to 0 to 1. For example, -20 dB gives 0.8, and 0.8 to the
// fourth power times 33 is 13.5, so 13 segments light. -6 dB gives 25 and 0 dB gives all 33. The
// cast truncates toward zero.
int LevelMeterComponent::litSegments (double levelDb) noexcept
{
    const double x = (juce::jlimit (minimumLevelDb, maximumLevelDb, levelDb) - minimumLevelDb) * 0.01;
    return (int) (x * x * x * x * numSegments);
}

void LevelMeterComponent::setLevel (double levelDb)
{
    level = juce::jlimit (minimumLevel, maximumLevel, levelDb);
    repaint();
}

void LevelMeterComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (meterBackground);
    g.setColour (unlitSegment);
    g.fillPath (segments);

    // Below roughly -58 dB fewer than one segment lights, so only the dim column shows.
    const int lit = litSegments (level);
    if (lit < 1)
        return;

    // Only the lit segments, from the bottom, take the gradient and the bright outline.
    const int litHeight = segmentPitch * lit + 1;
    g.setGradientFill (gradient);
    // The lit height is 5 px per segment plus 1. For example, 13 segments give 66 px, clipped from
    // y 100. All 33 give 166 px, the full height.
    g.reduceClipRegion (0, h - litHeight, w, litHeight);
    g.fillPath (segments);
    g.setColour (litOutline);
    // The outline is stroked under the same clip, so only lit segments get it.
    g.strokePath (segments,
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::square));
}
