/*
 * Connects a slider to one parameter through the binding. The slider takes the parameter's range,
 * skew and default, shows the stored value, and reports its changes and drag brackets back as
 * edits.
 */
#include "ui/binding/SliderAttachment.h"
#include "ui/binding/ParameterBinding.h"

SliderAttachment::SliderAttachment (ParameterBinding& b, const Parameter& d, juce::Slider& s, double interval)
    : ParameterAttachment (b, d), slider (s)
{
    jassert (descriptor.minimum < descriptor.maximum); // only numbers with a range have a slider
    slider.setRange (descriptor.minimum, descriptor.maximum, interval);
    // A skew of zero or less counts as none, so the slider stays linear with factor 1.
    slider.setSkewFactor (descriptor.skew > 0.0f ? (double) descriptor.skew : 1.0, false);
    slider.setDoubleClickReturnValue (true, (double) descriptor.defaultValue);
    refresh();
    // Added after the first refresh, so setting up the range and value sends no edit.
    slider.addListener (this);
}

SliderAttachment::~SliderAttachment()
{
    slider.removeListener (this);
}

void SliderAttachment::refresh()
{
    slider.setValue (binding.getValue<double> (descriptor), juce::dontSendNotification);
}

void SliderAttachment::sliderValueChanged (juce::Slider*)
{
    binding.setValue (descriptor, slider.getValue());
}

void SliderAttachment::sliderDragStarted (juce::Slider*)
{
    binding.beginGesture (descriptor);
}

void SliderAttachment::sliderDragEnded (juce::Slider*)
{
    binding.endGesture (descriptor);
}
