#pragma once

#include "ui/widgets/ZolMuteButton.h"
#include "ui/widgets/ZolSoloButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MicrophoneMixerComponent;

/** One microphone's strip of the mixer panel: solo, mute, pan knob and gain fader, without a label.
    Any move of any of them has the panel write the whole mixer. Message thread. */
class MixerChannelComponent : public juce::Component,
                              public juce::Slider::Listener,
                              public juce::Button::Listener
{
public:
    static constexpr int faderHeight = 169, faderBottomGap = 3, knobHeight = 60, knobGap = 3,
                         buttonRowHeight = 27, buttonsWidth = 50, buttonStep = 25;
    static constexpr int faderTextBoxWidth = 46, faderTextBoxHeight = 20;

    explicit MixerChannelComponent (MicrophoneMixerComponent& owner);
    ~MixerChannelComponent() override;

    /** Knob value for a pan of 0 (left) to 1 (right): -100 to 100. */
    static double knobValueForPan (float pan) noexcept { return (pan - 0.5) * 200.0; }
    static float panForKnobValue (double knobValue) noexcept { return (float) (knobValue * 0.005 + 0.5); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    juce::Slider& getPanKnob() noexcept { return panKnob; }
    juce::Slider& getGainFader() noexcept { return gainFader; }
    juce::Button& getSoloButton() noexcept { return soloButton; }
    juce::Button& getMuteButton() noexcept { return muteButton; }

private:
    MicrophoneMixerComponent* owner;
    juce::Slider panKnob;
    juce::Slider gainFader;
    ZolSoloButton soloButton;
    ZolMuteButton muteButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerChannelComponent)
};
