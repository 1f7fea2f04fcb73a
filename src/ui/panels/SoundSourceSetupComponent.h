#pragma once

#include "engine/AirAbsorptionParameters.h"
#include "ui/binding/PluginInstanceComponent.h"
#include "scene/SoundSourceArray.h"
#include "geometry/StageDimensions.h"
#include "ui/binding/FieldAttachment.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/PositionControls.h"
#include "ui/widgets/ZolToggleButton.h"

/** The SPEAKER SETUP module of one instance: where its sound-source array stands and faces on the stage
    of its group's room, how wide it is (one source or two side by side), how directional its sources
    are, and how much air the sound crosses. Every write first reads the stored value back, so that it
    changes only the fields of the control that writes (the stage may have moved the array meanwhile).
    The stage is the room's of the instance's group. Message thread. */
class SoundSourceSetupComponent : public PluginInstanceComponent
{
public:
    /** The air-absorption amount: "Default" at 0, a sign in front of either direction from it. */
    class AirAbsorptionSlider : public juce::Slider
    {
    public:
        juce::String getTextFromValue (double value) override;
    };

    static constexpr int panelWidth = 220, knobWidth = 60, knobTop = 118, textBoxWidth = 46,
                         textBoxHeight = 20, knobHeight = 60 + textBoxHeight;

    SoundSourceSetupComponent (EditorContext& context, PluginInstance& instance);
    ~SoundSourceSetupComponent() override;

    /** The direction bar's angle in degrees, in (-180, 180], of an array direction; 0 faces -y, towards
        the front of the stage. */
    static double angleOfDirection (const Vector3d& direction);
    /** The array direction an angle of the direction bar stands for. */
    static Vector3d directionOfAngle (double degrees);

    void paint (juce::Graphics& g) override;
    void resized() override;

    PositionControls& getPositionControls() noexcept { return positionControls; }
    juce::Slider& getWidthKnob() noexcept { return widthKnob; }
    juce::Slider& getDirectivityKnob() noexcept { return directivityKnob; }
    AirAbsorptionSlider& getAirAbsorptionKnob() noexcept { return airAbsorptionKnob; }
    juce::Button& getAirAbsorptionSwitch() noexcept { return airAbsorptionSwitch; }
    /** The set the room and its stage are read from: the instance's group's. */
    PluginParameters* getGroupParameters() const noexcept { return groupBinding.getParameters(); }

private:
    void refresh();
    void applyStage (int roomCode);
    void showPosition();
    void positionMoved();

    PositionControls positionControls;
    juce::Slider widthKnob, directivityKnob;
    AirAbsorptionSlider airAbsorptionKnob;
    ZolToggleButton airAbsorptionSwitch;
    SoundSourceArray sourceArray;
    int roomIdentifier = -1;
    StageDimensions stage = placeholderStage;
    ParameterBinding binding, groupBinding;
    FieldAttachment<SoundSourceArray> width, directivity;
    FieldAttachment<AirAbsorptionParameters> airAbsorptionAmount, airAbsorptionOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundSourceSetupComponent)
};
