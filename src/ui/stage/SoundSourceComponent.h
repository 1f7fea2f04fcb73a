#pragma once

#include "scene/SoundSourceArray.h"
#include "geometry/StageDimensions.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/stage/StageControl.h"

class PluginInstance;

/** One instance's loudspeaker boxes on the stage, with its name plate and directivity arcs. Dragging
    the circle moves the instance, dragging the triangle turns it, a double click on the triangle turns
    it toward the group's microphones; a press on either handle selects the instance. Writes only the
    instance's sound-source value. Message thread. */
class SoundSourceComponent : public StageControl
{
public:
    SoundSourceComponent (StageCanvas& canvas, PluginInstance& instance);
    ~SoundSourceComponent() override;

    int getSizeNeeded() override;
    void draw (juce::Graphics& g, const juce::AffineTransform& transform) override;
    Point3d getPosition() override;
    double getDirectionNormalized() override;
    void setNewPosition (Point3d position) override;
    void setNewDirection (Vector3d direction) override;

    juce::Colour getPositionControlColour() override;
    juce::Colour getDirectionControlColour() override { return getPositionControlColour(); }
    bool getIsSelected() override { return selected; }
    void resetDirection() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void selectionChanged() override;
    PluginInstance* getInstance() const override { return &instance; }

    /** Re-reads the instance's and its group's values and redraws. */
    void handleParameterChange();

    /** Turns of a direction: 0 facing the front of the stage, -0.25 facing right, 0.5 facing back. */
    static double turnsOf (const Vector3d& direction);

    const StageDimensions& getStage() const noexcept { return stage; }
    int getGroupNumber() const noexcept { return groupNumber; }

private:
    PluginInstance& instance;
    int groupNumber = 0;
    int roomId = -1;
    StageDimensions stage = placeholderStage;
    bool selected = false;
    bool bypassed = false;
    juce::String name;
    juce::Colour colour{0x00000000};
    SoundSourceArray sources;
    ParameterBinding binding, groupBinding;

    JUCE_DECLARE_NON_COPYABLE (SoundSourceComponent)
};
