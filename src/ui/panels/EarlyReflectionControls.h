#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "scene/RoomSimulatorSetup.h"
#include "ui/binding/ButtonAttachment.h"
#include "ui/binding/FieldAttachment.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/binding/SliderAttachment.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolToggleButton.h"

/** The EARLY REFL module of one instance: the early reflections' level (a host parameter), their
    on/off switch and DIFFUSE, which takes the transients out of them. Message thread. */
class EarlyReflectionControls : public PluginInstanceComponent
{
public:
    EarlyReflectionControls (EditorContext& context, PluginInstance& instance);
    ~EarlyReflectionControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getLevelFader() noexcept { return levelFader; }
    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getDiffuseSwitch() noexcept { return diffuseSwitch; }

private:
    ZolOnOffButton onOffButton;
    juce::Slider levelFader;
    ZolToggleButton diffuseSwitch;
    ParameterBinding binding;
    SliderAttachment level;
    ButtonAttachment diffuse;
    FieldAttachment<RoomSimulatorSetup> on;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EarlyReflectionControls)
};
