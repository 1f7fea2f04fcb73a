#pragma once

#include "ui/binding/ParameterBinding.h"
#include "ui/binding/SliderAttachment.h"
#include "ui/panels/RoomChooser.h"
#include "ui/panels/SeatingPlanChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The top panel of the group column: the selected group's room and seating plan, its output gain and
    its dry/wet balance, all bound to the shown group's set. Message thread. */
class RoomSetupComponent : public juce::Component
{
public:
    /** Shows dry/wet as the pair of percentages dry/wet, one of which is always 100. */
    class DryWetSlider : public juce::Slider
    {
    public:
        double getValueFromText (const juce::String& text) override;
        juce::String getTextFromValue (double value) override;
    };

    static constexpr int headlineHeight = 26, knobHeight = 60, textBoxWidth = 46, textBoxHeight = 20;

    explicit RoomSetupComponent (EditorContext& context);
    ~RoomSetupComponent() override;

    /** The room gallery's height for the height the panel leaves it: a list, description or arrows. */
    static int roomGalleryHeight (int panelHeight);

    void paint (juce::Graphics& g) override;
    void resized() override;

    RoomChooser& getRoomChooser() noexcept { return roomChooser; }
    SeatingPlanChooser& getSeatingPlanChooser() noexcept { return seatingChooser; }
    juce::Slider& getGainKnob() noexcept { return gainKnob; }
    DryWetSlider& getDryWetKnob() noexcept { return dryWetKnob; }

private:
    RoomChooser roomChooser;
    SeatingPlanChooser seatingChooser;
    DryWetSlider dryWetKnob;
    juce::Slider gainKnob;
    ParameterBinding binding;
    SliderAttachment dryWet, gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomSetupComponent)
};
