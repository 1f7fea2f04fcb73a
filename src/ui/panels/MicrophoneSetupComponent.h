#pragma once

#include "scene/MicrophoneArray.h"
#include "geometry/StageDimensions.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/PositionControls.h"
#include "ui/panels/MicrophoneChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Height of the headline band of the group column's panels. */
constexpr int headerHeight = 26;

/** The middle panel of the group column: the selected group's microphone technique and where its
    microphone array stands and faces. Choosing a technique rebuilds the array's capsules where it
    stands (and the mixer when the capsule count changes); the bars move and turn it, kept on the stage
    of the group's room. A choice or a move is written when the message loop next runs, and only to the
    group it was made in. Message thread. */
class MicrophoneSetupComponent : public juce::Component
{
public:
    explicit MicrophoneSetupComponent (EditorContext& context);
    ~MicrophoneSetupComponent() override;

    /** The chooser's height for the height the panel leaves it: a list, description or arrows. */
    static int chooserHeight (int panelHeight);

    /** Degrees shown for a direction across the floor: 0 into the stage, 90 to the right, -179 to 180. */
    static double angleOf (const Vector3d& direction);

    void paint (juce::Graphics& g) override;
    void resized() override;

    MicrophoneChooser& getChooser() noexcept { return chooser; }
    PositionControls& getPositionControls() noexcept { return positionControls; }
    ParameterBinding& getBinding() noexcept { return binding; }

private:
    void handleParameterChange();
    void techniqueChosen();
    void positionMoved();

    int shownRoomID = -1;
    StageDimensions stageDimensions = placeholderStage;
    MicrophoneArray microphoneArray;
    PositionControls positionControls;
    MicrophoneChooser chooser;
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneSetupComponent)
};
