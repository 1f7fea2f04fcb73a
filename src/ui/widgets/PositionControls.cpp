/*
 * Lays out four value bars in two columns with painted captions, and passes every move to onMove.
 * setUpBar gives all four bars the same vertical-drag bar style, differing only in range, step and
 * suffix. The angle bar's snapValue folds its two end values onto the opposite side of the circle.
 * resized and paint both work from barWidth, so the captions stay aligned with the bars at any
 * panel width.
 */
#include "ui/widgets/PositionControls.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolFont.h"

namespace
{
// Layout values in pixels, shared by resized and paint.
constexpr int barHeight = 20, labelHeight = 12, barLeft = 10, rightColumnGap = 36, labelGap = 3,
              shortLabelWidth = 7, longLabelWidth = 33, labelTop = 5;
// These are the ends of the angle bar's range. snapValue turns each one into the other side of the
// circle.
constexpr double wrapTop = 181.0, wrapBottom = -180.0;

// Clicks do not jump the value to the mouse, and a double-click does not reset it.
void setUpBar (juce::Slider& bar, double minimum, double maximum, double interval, const char* suffix)
{
    bar.setSliderStyle (juce::Slider::LinearBarVertical);
    bar.setRange (minimum, maximum, interval);
    bar.setTextValueSuffix (suffix);
    bar.setSliderSnapsToMousePosition (false);
    bar.setDoubleClickReturnValue (false, 0.0);
}
} // namespace

// For example, a typed 200 is clamped to 181 and comes out as -179, and a drag onto -180 comes out
// as 180.
double PositionControls::DirectionSlider::snapValue (double value, juce::Slider::DragMode)
{
    // Drags arrive within the range; a typed value may not, and is taken as the end it passed.
    value = juce::jlimit (getMinimum(), getMaximum(), value);
    // This is an exact comparison, so only a value that lands exactly on an end, or is clamped to
    // it, wraps.
    if (value == wrapTop)
        return wrapTop - 360.0;
    if (value == wrapBottom)
        return wrapBottom + 360.0;
    return value;
}

PositionControls::PositionControls()
{
    setUpBar (xSlider, -25.0, 25.0, 0.1, "m");
    setUpBar (ySlider, -25.0, 25.0, 0.1, "m");
    setUpBar (heightSlider, 0.0, 20.0, 0.1, "m");
    setUpBar (angleSlider, wrapBottom, wrapTop, 1.0, "deg");

    // The cast gives the initializer list a single element type, because angleSlider is a
    // DirectionSlider.
    for (auto* bar : {&xSlider, &ySlider, &heightSlider, static_cast<juce::Slider*> (&angleSlider)})
    {
        addAndMakeVisible (bar);
        bar->addListener (this);
    }
}

PositionControls::~PositionControls() = default;

// For a 300 px panel, each bar is (300 - 10 - 36) * 0.5 = 127 px wide, truncated.
int PositionControls::barWidth (int panelWidth) noexcept
{
    return (int) ((panelWidth - barLeft - rightColumnGap) * 0.5);
}

void PositionControls::resized()
{
    const int s = barWidth (getWidth());
    // For a 300 px panel, the right column starts at 10 + 127 + 36 = 173.
    const int rightColumn = barLeft + s + rightColumnGap;
    xSlider.setBounds (barLeft, 0, s, barHeight);
    ySlider.setBounds (barLeft, barHeight, s, barHeight);
    heightSlider.setBounds (rightColumn, 0, s, barHeight);
    angleSlider.setBounds (rightColumn, barHeight, s, barHeight);
}

void PositionControls::paint (juce::Graphics& g)
{
    const int s = barWidth (getWidth());
    // Each caption ends just left of its bar, level with the bar's text.
    const int top = labelTop;
    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (12.0f));
    // Long captions end labelGap left of the right bars. For a 300 px panel they start at 137,
    // just where the left bars end. The short captions end at 7, the same 3 px before barLeft.
    const int longLeft = barLeft + s + rightColumnGap - labelGap - longLabelWidth;
    for (auto [text, x, y, w] : {std::tuple{"X", 0, top, shortLabelWidth},
                                 {"Y", 0, barHeight + top, shortLabelWidth},
                                 {"HEIGHT", longLeft, top, longLabelWidth},
                                 {"ANGLE", longLeft, barHeight + top, longLabelWidth}})
        g.drawText (text, x, y, w, labelHeight, juce::Justification::right, false);
}

// This fires for any of the four bars. The argument is ignored, so the owner reads all the values
// it needs itself.
void PositionControls::sliderValueChanged (juce::Slider*)
{
    // With no callback set, a move does nothing.
    if (onMove != nullptr)
        onMove();
}
