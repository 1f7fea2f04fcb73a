#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Four value bars, X, Y, HEIGHT and ANGLE, with which the user types or drags a position on the stage
    in metres and a direction in degrees. The panel knows no parameters: its owner sets the bars' ranges
    and values (without notification), and onMove tells it at once of every move the user makes.
    Message thread. */
class PositionControls : public juce::Component, public juce::Slider::Listener
{
public:
    /** An angle bar that wraps around: its two ends, -180 and 181, are the same direction as 180 and
        -179, so a drag or an entry that lands on one comes out on the other side of the circle and the
        user only ever sees -179 to 180. An entry beyond the range counts as the end it passed. */
    class DirectionSlider : public juce::Slider
    {
    public:
        double snapValue (double value, juce::Slider::DragMode dragMode) override;
    };

    static constexpr int panelHeight = 40;

    PositionControls();
    ~PositionControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** The width of each bar for a panel width. */
    static int barWidth (int panelWidth) noexcept;

    juce::Slider xSlider, ySlider, heightSlider;
    DirectionSlider angleSlider;
    std::function<void()> onMove;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionControls)
};
