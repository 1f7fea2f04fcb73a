#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/binding/SliderAttachment.h"
#include "ui/widgets/ZolHorizontalFader.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The first module of an instance's strip: the left/right gain and delay offsets the engine takes out
    of the track, the module's on/off, prelisten and the automatic detection of both offsets.

    The two offsets are host parameters and are written through the host inside change gestures; the
    switches are written with notification, and only when the user clicks them: moving the pointer
    over a switch changes nothing. Message thread. */
class InputOffsetComponent : public PluginInstanceComponent, public juce::Button::Listener
{
public:
    /** The delay fader: a sine-shaped travel over the fixed span of ±15 ms, finest around 0 ms. */
    class DelayOffsetSlider : public ZolHorizontalFader
    {
    public:
        static constexpr double span = 15.0;

        /** The delay in ms at a proportion of the travel (0 left end, 1 right end). */
        static double valueForProportion (double proportion) noexcept;
        /** Where a delay in ms sits on the travel. */
        static double proportionForValue (double value) noexcept;

        double proportionOfLengthToValue (double proportion) override;
        double valueToProportionOfLength (double value) override;
    };

    /** The AUTO-DETECT switch: the panel turns it on and starts its timer while a detection runs; each
        tick turns it over, so it blinks until the panel stops it. */
    class BlinkingButton : public ZolToggleButton, public juce::Timer
    {
    public:
        static constexpr int blinkPeriodMs = 400;

        void timerCallback() override;
    };

    static constexpr int gainFaderY = 54, faderGap = 28, switchGap = 10, prelistenX = 3,
                         autoDetectOffset = 64;

    InputOffsetComponent (EditorContext& context, PluginInstance& instance);
    ~InputOffsetComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** A click on a switch writes it; a click on AUTO-DETECT asks for a detection. */
    void buttonClicked (juce::Button* button) override;

    ZolHorizontalFader& getGainFader() noexcept { return gainFader; }
    DelayOffsetSlider& getDelayFader() noexcept { return delayFader; }
    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getPrelistenSwitch() noexcept { return prelistenSwitch; }
    BlinkingButton& getAutoDetectButton() noexcept { return autoDetectButton; }

private:
    void refresh();
    void onOffClicked();
    void prelistenClicked();
    void requestDetection();

    ZolHorizontalFader gainFader;
    DelayOffsetSlider delayFader;
    ZolOnOffButton onOffButton;
    ZolToggleButton prelistenSwitch;
    BlinkingButton autoDetectButton;
    ParameterBinding binding;
    SliderAttachment gain, delay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputOffsetComponent)
};
