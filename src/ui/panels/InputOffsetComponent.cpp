#include "ui/panels/InputOffsetComponent.h"
#include "engine/InputOffsetDetector.h"
#include "framework/AutomatableParameter.h"
#include "processor/ZolPluginParameters.h"
#include "ui/ZolColours.h"
#include "ui/ZolDrawMethods.h"
#include "ui/ZolFont.h"

#include <cmath>

namespace
{
constexpr double gainSpan = 20.0, faderStep = 0.1;
constexpr int textBoxWidth = 46, textBoxHeight = 20, captionHeight = 20, borderBelowFaders = 8,
              switchCaptionWidth = 80, switchCaptionDrop = 2;
constexpr float captionFontHeight = 14.0f, switchFontHeight = 12.0f;

void setUpFader (juce::Slider& fader, double span, const Parameter& descriptor, const char* suffix)
{
    fader.setRange (-span, span, faderStep);
    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setDoubleClickReturnValue (true, (double) descriptor.defaultValue);
    fader.setTextValueSuffix (suffix);
    // A press on the track starts a drag from the value where it was.
    fader.setSliderSnapsToMousePosition (false);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
}
} // namespace

double InputOffsetComponent::DelayOffsetSlider::valueForProportion (double proportion) noexcept
{
    return 2.0 * span / juce::MathConstants<double>::pi
           * std::asin (juce::jlimit (-1.0, 1.0, 2.0 * proportion - 1.0));
}

double InputOffsetComponent::DelayOffsetSlider::proportionForValue (double value) noexcept
{
    return 0.5 + 0.5 * std::sin (value * juce::MathConstants<double>::pi / (2.0 * span));
}

double InputOffsetComponent::DelayOffsetSlider::proportionOfLengthToValue (double proportion)
{
    return valueForProportion (proportion);
}

double InputOffsetComponent::DelayOffsetSlider::valueToProportionOfLength (double value)
{
    return proportionForValue (value);
}

void InputOffsetComponent::BlinkingButton::timerCallback()
{
    setToggleState (!getToggleState(), juce::dontSendNotification);
}

InputOffsetComponent::InputOffsetComponent (PluginInstance& instance) : PluginInstanceComponent (instance)
{
    offsets.gainOffset = (float) (double) ZOL::InputOffset::GainOffsetLR.defaultValue;
    offsets.delayOffset = (float) (double) ZOL::InputOffset::DelayOffsetLR.defaultValue;

    setUpFader (gainFader, gainSpan, ZOL::InputOffset::GainOffsetLR, "db");
    setUpFader (delayFader, DelayOffsetSlider::span, ZOL::InputOffset::DelayOffsetLR, "ms");
    for (auto* fader : std::initializer_list<juce::Slider*>{&gainFader, &delayFader})
    {
        fader->addListener (this);
        addAndMakeVisible (fader);
    }

    onOffButton.setButtonText ({});
    for (auto* button :
         std::initializer_list<juce::Button*>{&onOffButton, &prelistenSwitch, &autoDetectButton})
    {
        // Only the panel and its timer turn AUTO-DETECT over.
        button->setClickingTogglesState (button != &autoDetectButton);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    handleParameterChange();
    parameterIds = {ZOL::InputOffset::GainOffsetLR.id, ZOL::InputOffset::DelayOffsetLR.id,
                    ZOL::InputOffset::Bypass.id, ZOL::InputOffset::Prelisten.id};
    parameters.addListener (this);
}

InputOffsetComponent::~InputOffsetComponent()
{
    autoDetectButton.stopTimer();
    // A drag cut short by the strip's rebuild still ends its gesture at the host.
    for (auto* descriptor : openGestures)
        parameters.endChangeGesture (*descriptor);
}

void InputOffsetComponent::resized()
{
    const int width = getWidth();
    onOffButton.setTopLeftPosition (0, 0);
    const int faderHeight = gainFader.getHeight();
    gainFader.setBounds (0, gainFaderY, width, faderHeight);
    delayFader.setBounds (0, gainFader.getBottom() + faderGap, width, faderHeight);
    prelistenSwitch.setTopLeftPosition (prelistenX, delayFader.getBottom() + switchGap);
    autoDetectButton.setBounds (prelistenSwitch.getBounds().translated (autoDetectOffset, 0));
}

void InputOffsetComponent::paint (juce::Graphics& g)
{
    const int width = getWidth();
    ZolDrawMethods::moduleHeadline (g, "INPUT OFFSET", getLocalBounds(), true);

    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (captionFontHeight));
    for (auto [fader, caption] :
         {std::pair<juce::Slider*, const char*>{&gainFader, "GAIN"}, {&delayFader, "DELAY"}})
        g.drawText (caption,
                    juce::Rectangle<float> (0.0f, (float) (fader->getY() - captionHeight), (float) width,
                                            (float) captionHeight),
                    juce::Justification::centredBottom, false);

    ZolDrawMethods::bottomBorder (g, {0, 0, width, delayFader.getBottom() + borderBelowFaders});

    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (switchFontHeight));
    for (auto [button, caption] : {std::pair<juce::Button*, const char*>{&prelistenSwitch, "PRELISTEN"},
                                   {&autoDetectButton, "AUTO-DETECT"}})
        g.drawText (caption,
                    juce::Rectangle<float> ((float) button->getRight(),
                                            (float) (button->getY() + switchCaptionDrop),
                                            (float) switchCaptionWidth, (float) button->getHeight()),
                    juce::Justification::centredLeft, false);

    ZolDrawMethods::bevelUpSmall (g, getLocalBounds());
}

const Parameter* InputOffsetComponent::offsetParameterOf (const juce::Slider* slider) const
{
    if (slider == &gainFader)
        return &ZOL::InputOffset::GainOffsetLR;
    if (slider == &delayFader)
        return &ZOL::InputOffset::DelayOffsetLR;
    return nullptr;
}

void InputOffsetComponent::writeOffset (const Parameter& descriptor, float value)
{
    auto* hostParameter = parameters.getAutomatableParameter (descriptor);
    if (hostParameter == nullptr)
        return;
    // A change outside a drag (a key, a typed value) is a gesture of its own for the host.
    const bool ownGesture = !openGestures.contains (&descriptor);
    if (ownGesture)
        parameters.beginChangeGesture (descriptor);
    hostParameter->setValueUnnormalizedNotifyingHost ((double) value);
    if (ownGesture)
        parameters.endChangeGesture (descriptor);
}

void InputOffsetComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &gainFader)
    {
        offsets.gainOffset = (float) gainFader.getValue();
        writeOffset (ZOL::InputOffset::GainOffsetLR, offsets.gainOffset);
    }
    else if (slider == &delayFader)
    {
        offsets.delayOffset = (float) delayFader.getValue();
        writeOffset (ZOL::InputOffset::DelayOffsetLR, offsets.delayOffset);
    }
}

void InputOffsetComponent::sliderDragStarted (juce::Slider* slider)
{
    if (auto* descriptor = offsetParameterOf (slider);
        descriptor != nullptr && !openGestures.contains (descriptor))
    {
        openGestures.add (descriptor);
        parameters.beginChangeGesture (*descriptor);
    }
}

void InputOffsetComponent::sliderDragEnded (juce::Slider* slider)
{
    if (auto* descriptor = offsetParameterOf (slider);
        descriptor != nullptr && openGestures.contains (descriptor))
    {
        openGestures.removeFirstMatchingValue (descriptor);
        parameters.endChangeGesture (*descriptor);
    }
}

void InputOffsetComponent::buttonClicked (juce::Button* button)
{
    if (button == &onOffButton)
        onOffClicked();
    else if (button == &prelistenSwitch)
        prelistenClicked();
    else if (button == &autoDetectButton)
        requestDetection();
}

void InputOffsetComponent::onOffClicked()
{
    const bool on = onOffButton.getToggleState();
    if (!on)
    {
        // Prelisten is impossible while the module is off.
        if (parameters.getValue<bool> (ZOL::InputOffset::Prelisten))
            parameters.setValueFromEditor (ZOL::InputOffset::Prelisten, false);
        prelistenSwitch.setToggleState (false, juce::dontSendNotification);
    }
    parameters.setValueFromEditor (ZOL::InputOffset::Bypass, !on);
}

void InputOffsetComponent::prelistenClicked()
{
    if (!onOffButton.getToggleState())
        prelistenSwitch.setToggleState (false, juce::dontSendNotification);
    parameters.setValueFromEditor (ZOL::InputOffset::Prelisten, prelistenSwitch.getToggleState());
}

void InputOffsetComponent::requestDetection()
{
    // Sent on every click: the detector itself drops a request while one runs.
    parameters.sendSignal (InputOffsetDetector::signalId);
    if (!autoDetectButton.isTimerRunning())
    {
        autoDetectButton.setToggleState (true, juce::dontSendNotification);
        autoDetectButton.startTimer (BlinkingButton::blinkPeriodMs);
    }
}

void InputOffsetComponent::handleParameterChange()
{
    offsets.readFromPluginParameters (parameters);
    gainFader.setValue (offsets.gainOffset, juce::dontSendNotification);
    delayFader.setValue (offsets.delayOffset, juce::dontSendNotification);
    onOffButton.setToggleState (!parameters.getValue<bool> (ZOL::InputOffset::Bypass),
                                juce::dontSendNotification);
    prelistenSwitch.setToggleState (parameters.getValue<bool> (ZOL::InputOffset::Prelisten),
                                    juce::dontSendNotification);

    // The detector's result arrives as a write of the offsets; any change of the module ends the wait.
    if (autoDetectButton.isTimerRunning())
    {
        autoDetectButton.stopTimer();
        autoDetectButton.setToggleState (false, juce::dontSendNotification);
    }
}
