/*
 * Builds one channel strip of the microphone mixer: a pan knob, a gain fader, and solo and mute
 * buttons, stacked from the bottom up. Every slider move or button click calls the owning
 * MicrophoneMixerComponent's updateParameters, which reads all strips and writes the whole mixer.
 * The owner sets these controls without notification, so its own refreshes do not call back here.
 */
#include "ui/panels/MixerChannelComponent.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/panels/MicrophoneMixerComponent.h"

MixerChannelComponent::MixerChannelComponent (MicrophoneMixerComponent& o) : owner (&o)
{
    for (auto* slider : {&panKnob, &gainFader})
    {
        addAndMakeVisible (slider);
        slider->addListener (this);
    }

    panKnob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    panKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Pan runs from -100 to 100 in 0.1 steps; the owner converts it with knobValueForPan and
    // panForKnobValue.
    panKnob.setRange (-100.0, 100.0, 0.1);

    gainFader.setSliderStyle (juce::Slider::LinearVertical);
    gainFader.setRange (-100.0, 12.0, 0.1);
    // Most of the fader's travel is left for the levels a user mixes at.
    gainFader.setSkewFactor (2.2, false);
    gainFader.setSliderSnapsToMousePosition (false);
    gainFader.setTextValueSuffix ("db");
    // A double-click returns the gain to 0 dB and the pan to centre.
    gainFader.setDoubleClickReturnValue (true, 0.0);
    panKnob.setDoubleClickReturnValue (true, 0.0);
    gainFader.setTextBoxStyle (juce::Slider::TextBoxBelow, false, faderTextBoxWidth, faderTextBoxHeight);

    for (auto [button, text] : {std::pair<juce::Button*, const char*>{&soloButton, "S"}, {&muteButton, "M"}})
    {
        button->setClickingTogglesState (true);
        button->setButtonText (text);
        button->addListener (this);
        addAndMakeVisible (button);
    }
}

MixerChannelComponent::~MixerChannelComponent() = default;

void MixerChannelComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Layout runs from the bottom up: the fader sits above faderBottomGap, the knob knobGap above
    // the fader, and the button row directly above the knob.
    gainFader.setBounds (0, h - faderHeight - faderBottomGap, w, faderHeight);
    panKnob.setBounds (0, gainFader.getY() - knobGap - knobHeight, w, knobHeight);
    const int x0 = (w - buttonsWidth) / 2, y0 = panKnob.getY() - buttonRowHeight;
    soloButton.setTopLeftPosition (x0, y0);
    muteButton.setTopLeftPosition (x0 + buttonStep, y0);
}

void MixerChannelComponent::paint (juce::Graphics& g)
{
    ZolDrawMethods::bevelUpSmall (g, getLocalBounds());
    // A faint black wash, 0x19 of 255 opaque, drawn over the bevel.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x19));
}

// It does not matter which slider moved, because the owner rewrites every channel.
void MixerChannelComponent::sliderValueChanged (juce::Slider*)
{
    owner->updateParameters();
}

void MixerChannelComponent::buttonClicked (juce::Button*)
{
    // Solo and mute clicks take the same path as slider moves.
    owner->updateParameters();
}
