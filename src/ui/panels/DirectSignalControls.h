#pragma once

#include "ui/binding/PluginInstanceComponent.h"
#include "scene/RoomSimulatorSetup.h"
#include "ui/binding/FieldAttachment.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/binding/SliderAttachment.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolToggleButton.h"

/** The DIRECT SIGNAL module of one instance: the direct sound's level (a host parameter), its on/off
    switch and whether it is positioned by the source's place on the stage. A refresh sets the controls
    without notification, so that a value the host or a preset wrote is shown and never written back.
    Message thread. */
class DirectSignalControls : public PluginInstanceComponent
{
public:
    // Captions sit 2 px below the top of their box, as every text of the editor.
    static constexpr int captionHeight = 20, captionGap = 4, textDrop = 2;

    DirectSignalControls (EditorContext& context, PluginInstance& instance);
    ~DirectSignalControls() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& getLevelFader() noexcept { return levelFader; }
    juce::Button& getOnOffButton() noexcept { return onOffButton; }
    juce::Button& getPositionSwitch() noexcept { return positionSwitch; }

private:
    juce::Slider levelFader;
    ZolOnOffButton onOffButton;
    ZolToggleButton positionSwitch;
    ParameterBinding binding;
    SliderAttachment level;
    FieldAttachment<RoomSimulatorSetup> on, positioned;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DirectSignalControls)
};
