/*
 * Stacks the room set-up, microphone set-up and mixer panels in one column, each built from the
 * same editor context and added as a visible child. resized() takes its three rectangles from the
 * static layoutFor(), so the arithmetic can be checked without a live component.
 */
#include "ui/panels/ZolGlobalControlsComponent.h"
#include "ui/theme/ZolDrawMethods.h"

ZolGlobalControlsComponent::ZolGlobalControlsComponent (EditorContext& context)
    : juce::Component ("ZolGlobalControlsComponent"), roomSetup (context), microphoneSetup (context),
      mixer (context)
{
    for (auto* child : std::initializer_list<juce::Component*>{&roomSetup, &microphoneSetup, &mixer})
        addAndMakeVisible (child);
}

ZolGlobalControlsComponent::Layout ZolGlobalControlsComponent::layoutFor (int width, int height)
{
    // The mixer keeps its height; the microphone panel gives up its description before the room panel
    // gets too short for its list.
    const int mixerY = height - mixerHeight;
    // With height 800, mixerY is 508, and 508 - 144 = 364 is at least 340, so the tall panel is
    // used and the room panel gets 364 pixels. With height 700, mixerY is 408 and 408 - 144 = 264
    // is below 340, so the 106-pixel panel is used and the room panel gets 302.
    const int microphoneHeight =
        mixerY - tallMicrophonePanel >= roomPanelMinimum ? tallMicrophonePanel : shortMicrophonePanel;
    const int microphoneY = mixerY - microphoneHeight;
    return {{0, 0, width, microphoneY},
            {0, microphoneY, width, microphoneHeight},
            {0, mixerY, width, mixerHeight}};
}

void ZolGlobalControlsComponent::paint (juce::Graphics& g)
{
    ZolDrawMethods::bevelUp (g, getLocalBounds());
}

void ZolGlobalControlsComponent::resized()
{
    const auto layout = layoutFor (getWidth(), getHeight());
    mixer.setBounds (layout.mixer);
    microphoneSetup.setBounds (layout.microphoneSetup);
    roomSetup.setBounds (layout.roomSetup);
}
