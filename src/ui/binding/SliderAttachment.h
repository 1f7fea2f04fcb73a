#pragma once

#include "ui/binding/ParameterAttachment.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider bound to a number: its range and skew are the parameter table's, its double-click goes to
    the parameter's default, and every drag, double-click or typed value is one edit (one host gesture
    for a host parameter). Message thread. */
class SliderAttachment : public ParameterAttachment, private juce::Slider::Listener
{
public:
    /** The slider moves in steps of `interval` within the parameter's range. */
    SliderAttachment (ParameterBinding& binding, const Parameter& descriptor, juce::Slider& slider,
                      double interval);
    ~SliderAttachment() override;

    void refresh() override;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
};
