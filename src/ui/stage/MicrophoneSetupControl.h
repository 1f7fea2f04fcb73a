#pragma once

#include "scene/MicrophoneArray.h"
#include "geometry/StageDimensions.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/stage/StageControl.h"

/** The shown group's microphone array on the stage: each capsule's pick-up pattern. Dragging the
    circle moves the array, dragging the triangle turns it, a double click on the triangle turns it to
    face the stage. Writes only the group's microphone value, keeping its technique and capsules.
    Message thread. */
class MicrophoneSetupControl : public StageControl
{
public:
    MicrophoneSetupControl (StageCanvas& canvas, EditorContext& context);
    ~MicrophoneSetupControl() override;

    int getSizeNeeded() override;
    void draw (juce::Graphics& g, const juce::AffineTransform& transform) override;
    Point3d getPosition() override;
    double getDirectionNormalized() override;
    void setNewPosition (Point3d position) override;
    void setNewDirection (Vector3d direction) override;

    juce::Colour getPositionControlColour() override { return juce::Colour (0xff363636); }
    juce::Colour getDirectionControlColour() override { return juce::Colour (0xff363636); }
    void resetDirection() override { setNewDirection ({0.0f, 1.0f, 0.0f}); }

    void mouseDown (const juce::MouseEvent& e) override;

    /** Re-reads the group's array and room and redraws. */
    void handleParameterChange();

    /** Turns of a direction, 0 to 1: 0.5 facing into the stage, 0.75 facing right. */
    static double turnsOf (const Vector3d& direction);

    const MicrophoneArray& getArray() const noexcept { return array; }
    const StageDimensions& getStage() const noexcept { return stage; }

private:
    StageDimensions stage = placeholderStage;
    MicrophoneArray array;
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE (MicrophoneSetupControl)
};
