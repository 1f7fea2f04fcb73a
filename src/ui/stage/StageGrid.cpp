/*
 * Draws the one-metre grid by mapping stage metres to canvas pixels around the canvas's centre
 * line and front line at the canvas's current scale; linesBetween supplies the positions and
 * alphaAt the faintness.
 */
#include "ui/stage/StageGrid.h"
#include "ui/stage/StageCanvas.h"

#include <cmath>

StageGrid::StageGrid (StageCanvas& c) : canvas (c) {}

juce::uint8 StageGrid::alphaAt (double pixelsPerMetre)
{
    // Truncated, so that 20 px per metre gives 25 and 50 gives 63 (rounding would give 26 and 64).
    return (juce::uint8) juce::jlimit (0, 255, (int) ((float) pixelsPerMetre * 0.005f * 255.0f));
}

juce::Array<float> StageGrid::linesBetween (float low, float high)
{
    juce::Array<float> lines{low};
    // Starts at the first whole number above low, so a whole-number low is not added twice: 0 to 3
    // gives 0, 1, 2, 3; -2.5 to 2.5 gives -2.5, -2, -1, 0, 1, 2, 2.5.
    for (float i = std::floor (low) + 1.0f; i < high; i += 1.0f)
        lines.add (i);
    lines.add (high);
    return lines;
}

void StageGrid::paint (juce::Graphics& g) const
{
    const double ppm = canvas.getPixelsPerMetre();
    // Written as a negated comparison so that a NaN scale also draws nothing.
    if (!(ppm > minimumPixelsPerMetre))
        return;

    const int cx = canvas.getCentreLine(), fy = canvas.getFrontLine();
    const auto column = [&] (float x) { return (float) (cx + (int) (x * ppm)); };
    // Stage y grows toward the back while screen y grows downward, hence the minus; both offsets
    // truncate toward zero.
    const auto row = [&] (float y) { return (float) (fy + (int) (-(y * ppm))); };

    const auto left = (float) (-area.width * 0.5), right = (float) (area.width * 0.5);
    const auto front = -(float) area.depthOffset, back = (float) (area.depth - area.depthOffset);
    const float top = row (back), bottom = row (front), leftPx = column (left), rightPx = column (right);

    g.setColour (juce::Colours::white.withAlpha (alphaAt (ppm)));
    if (top < bottom)
        for (const float x : linesBetween (left, right))
            g.fillRect (juce::Rectangle<float> (column (x), top, 1.0f, bottom - top));
    if (leftPx < rightPx)
        for (const float y : linesBetween (front, back))
            g.fillRect (juce::Rectangle<float> (leftPx, row (y), rightPx - leftPx, 1.0f));
}
