#pragma once

#include "framework/AsyncParameterListener.h"
#include "framework/PluginInstanceComponent.h"
#include "scene/RoomSimulatorSetup.h"
#include "ui/HostFaderWriter.h"
#include "ui/ZolOnOffButton.h"
#include "ui/ZolToggleButton.h"

/** The EARLY REFL module of one instance: the early reflections' level (a host parameter), their
    on/off switch and DIFFUSE, which takes the transients out of them. Message thread. */
class EarlyReflectionControls : public PluginInstanceComponent,
                                public juce::Button::Listener,
                                public juce::Slider::Listener,
                                public AsyncParameterListener
{
public:
    explicit EarlyReflectionControls (PluginInstance& instance);
    ~EarlyReflectionControls() override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragStarted (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void handleParameterChange() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getLevelFader() noexcept { return levelFader; }
    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getDiffuseSwitch() noexcept { return diffuseSwitch; }

private:
    ZolOnOffButton onOffButton;
    juce::Slider levelFader;
    ZolToggleButton diffuseSwitch;
    RoomSimulatorSetup setup;
    HostFaderWriter levelWriter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EarlyReflectionControls)
};
