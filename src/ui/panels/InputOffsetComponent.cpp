/*
 * Implements the INPUT OFFSET module. Gain and delay faders are bound to the two offset
 * parameters. The on/off button and the prelisten switch are written by hand from buttonClicked.
 * An AUTO-DETECT button sends a detection signal and then blinks while it waits. The binding
 * watches Bypass and Prelisten and calls refresh on each change; refresh sets the switches without
 * notification and stops the blinking. The on/off state is the inverse of Bypass, and prelisten is
 * forced off whenever the module is off.
 */
#include "ui/panels/InputOffsetComponent.h"
#include "engine/InputOffsetDetector.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"

#include <cmath>

namespace
{
// Step of both faders: dB for gain, ms for delay.
constexpr double faderStep = 0.1;
constexpr int textBoxWidth = 46, textBoxHeight = 20, captionHeight = 20, borderBelowFaders = 8,
              switchCaptionWidth = 80, switchCaptionDrop = 2;
constexpr float captionFontHeight = 14.0f, switchFontHeight = 12.0f;

// Set-up shared by both faders: horizontal, with an editable value box below that shows the given
// unit suffix.
void setUpFader (juce::Slider& fader, const char* suffix)
{
    fader.setSliderStyle (juce::Slider::LinearHorizontal);
    fader.setTextValueSuffix (suffix);
    // A press on the track starts a drag from the value where it was.
    fader.setSliderSnapsToMousePosition (false);
    fader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
}
} // namespace

// Inverse of the sine mapping: proportion 0.5 gives 0 ms and the ends give ±span. For example,
// proportion 0.75 gives asin(0.5) = π/6, and 2·15/π·π/6 = 5 ms. The clamp keeps asin inside its
// domain if a proportion falls slightly outside 0..1.
double InputOffsetComponent::DelayOffsetSlider::valueForProportion (double proportion) noexcept
{
    return 2.0 * span / juce::MathConstants<double>::pi
           * std::asin (juce::jlimit (-1.0, 1.0, 2.0 * proportion - 1.0));
}

// For example, 5 ms gives sin(5π/30) = sin(π/6) = 0.5, so the fader sits at 0.75 of its travel.
// Near 0 ms, each step of travel covers fewer milliseconds than near the ends.
double InputOffsetComponent::DelayOffsetSlider::proportionForValue (double value) noexcept
{
    return 0.5 + 0.5 * std::sin (value * juce::MathConstants<double>::pi / (2.0 * span));
}

// Replaces the slider's linear mapping with the sine curve above, in both directions.
double InputOffsetComponent::DelayOffsetSlider::proportionOfLengthToValue (double proportion)
{
    return valueForProportion (proportion);
}

double InputOffsetComponent::DelayOffsetSlider::valueToProportionOfLength (double value)
{
    return proportionForValue (value);
}

// Each tick flips the state without notification, so blinking never reaches buttonClicked and
// never writes anything.
void InputOffsetComponent::BlinkingButton::timerCallback()
{
    setToggleState (!getToggleState(), juce::dontSendNotification);
}

InputOffsetComponent::InputOffsetComponent (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance),
      binding (context, ParameterBinding::Target::instance (instance),
               {&ZOL::InputOffset::Bypass, &ZOL::InputOffset::Prelisten}, [this] { refresh(); }),
      gain (binding, ZOL::InputOffset::GainOffsetLR, gainFader, faderStep),
      delay (binding, ZOL::InputOffset::DelayOffsetLR, delayFader, faderStep)
{
    // The delay fader's sine-shaped travel is made for the table's span.
    jassert (ZOL::InputOffset::DelayOffsetLR.maximum == DelayOffsetSlider::span);
    setUpFader (gainFader, "db");
    setUpFader (delayFader, "ms");
    addAndMakeVisible (gainFader);
    addAndMakeVisible (delayFader);

    onOffButton.setButtonText ({});
    for (auto* button :
         std::initializer_list<juce::Button*>{&onOffButton, &prelistenSwitch, &autoDetectButton})
    {
        // Only the panel and its timer turn AUTO-DETECT over.
        button->setClickingTogglesState (button != &autoDetectButton);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // The switches exist only now: show the module.
    binding.refreshNow();
}

// Stops the blink timer before the members are torn down, so no tick runs on a button that is
// being destroyed.
InputOffsetComponent::~InputOffsetComponent()
{
    autoDetectButton.stopTimer();
}

void InputOffsetComponent::resized()
{
    const int width = getWidth();
    onOffButton.setTopLeftPosition (0, 0);
    const int faderHeight = gainFader.getHeight();
    gainFader.setBounds (0, gainFaderY, width, faderHeight);
    // The faders keep the height they already have; only position and width change. For example,
    // with a fader h pixels tall, the delay fader's top is at 54 + h + 28.
    delayFader.setBounds (0, gainFader.getBottom() + faderGap, width, faderHeight);
    prelistenSwitch.setTopLeftPosition (prelistenX, delayFader.getBottom() + switchGap);
    // AUTO-DETECT takes the prelisten switch's size, shifted autoDetectOffset (64) px to the
    // right.
    autoDetectButton.setBounds (prelistenSwitch.getBounds().translated (autoDetectOffset, 0));
}

void InputOffsetComponent::paint (juce::Graphics& g)
{
    const int width = getWidth();
    ZolDrawMethods::moduleHeadline (g, "INPUT OFFSET", getLocalBounds(), true);

    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (captionFontHeight));
    // Each caption fills a captionHeight band directly above its fader, centred at the bottom.
    for (auto [fader, caption] :
         {std::pair<juce::Slider*, const char*>{&gainFader, "GAIN"}, {&delayFader, "DELAY"}})
        g.drawText (caption,
                    juce::Rectangle<float> (0.0f, (float) (fader->getY() - captionHeight), (float) width,
                                            (float) captionHeight),
                    juce::Justification::centredBottom, false);

    // The border closes the fader section borderBelowFaders px below the delay fader.
    ZolDrawMethods::bottomBorder (g, {0, 0, width, delayFader.getBottom() + borderBelowFaders});

    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (switchFontHeight));
    // The switch captions start at each button's right edge, dropped switchCaptionDrop px to line
    // up with the button.
    for (auto [button, caption] : {std::pair<juce::Button*, const char*>{&prelistenSwitch, "PRELISTEN"},
                                   {&autoDetectButton, "AUTO-DETECT"}})
        g.drawText (caption,
                    juce::Rectangle<float> ((float) button->getRight(),
                                            (float) (button->getY() + switchCaptionDrop),
                                            (float) switchCaptionWidth, (float) button->getHeight()),
                    juce::Justification::centredLeft, false);

    ZolDrawMethods::bevelUpSmall (g, getLocalBounds());
}

// Each of the three buttons has its own handler; any other sender is ignored.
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
    // This is the state after the click, because this button toggles itself before its listeners
    // run.
    const bool on = onOffButton.getToggleState();
    if (!on)
    {
        // Prelisten is impossible while the module is off.
        if (binding.getValue<bool> (ZOL::InputOffset::Prelisten))
            binding.setValue (ZOL::InputOffset::Prelisten, false);
        // The switch is cleared here without notification, so prelistenClicked does not run a
        // second time.
        prelistenSwitch.setToggleState (false, juce::dontSendNotification);
    }
    // Bypass is stored as the inverse of the on state.
    binding.setValue (ZOL::InputOffset::Bypass, !on);
}

void InputOffsetComponent::prelistenClicked()
{
    // A click while the module is off is undone at once, and the write below then stores false.
    if (!onOffButton.getToggleState())
        prelistenSwitch.setToggleState (false, juce::dontSendNotification);
    binding.setValue (ZOL::InputOffset::Prelisten, prelistenSwitch.getToggleState());
}

void InputOffsetComponent::requestDetection()
{
    // Sent on every click: the detector itself drops a request while one runs.
    if (auto* parameters = binding.getParameters())
        parameters->sendSignal (InputOffsetDetector::signalId);
    // Blinking starts only once. Further clicks while it runs only send the signal again.
    if (!autoDetectButton.isTimerRunning())
    {
        autoDetectButton.setToggleState (true, juce::dontSendNotification);
        autoDetectButton.startTimer (BlinkingButton::blinkPeriodMs);
    }
}

void InputOffsetComponent::refresh()
{
    // Switches are set without notification, so a refresh never loops back into a write.
    onOffButton.setToggleState (!binding.getValue<bool> (ZOL::InputOffset::Bypass),
                                juce::dontSendNotification);
    prelistenSwitch.setToggleState (binding.getValue<bool> (ZOL::InputOffset::Prelisten),
                                    juce::dontSendNotification);

    // The detector's result arrives as a write of the offsets; any change of the module ends the wait.
    if (autoDetectButton.isTimerRunning())
    {
        // Stopping the timer and clearing the state ends the blink with the button off.
        autoDetectButton.stopTimer();
        autoDetectButton.setToggleState (false, juce::dontSendNotification);
    }
}
