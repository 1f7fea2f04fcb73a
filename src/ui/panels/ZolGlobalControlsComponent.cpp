#include "ui/panels/ZolGlobalControlsComponent.h"
#include "ui/ZolDrawMethods.h"

ZolGlobalControlsComponent::ZolGlobalControlsComponent (PluginInstanceSelection& selection,
                                                        UserInterfaceGroupManager& groupManager)
    : juce::Component ("ZolGlobalControlsComponent"), roomSetup (selection, groupManager),
      microphoneSetup (selection, groupManager)
{
    for (auto* child : std::initializer_list<juce::Component*>{&roomSetup, &microphoneSetup, &mixer})
        addAndMakeVisible (child);
}

void ZolGlobalControlsComponent::paint (juce::Graphics& g)
{
    ZolDrawMethods::bevelUp (g, getLocalBounds());
}

void ZolGlobalControlsComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int mixerY = h - mixerHeight;
    const int microphoneHeight =
        mixerY - tallMicrophonePanel >= roomPanelMinimum ? tallMicrophonePanel : shortMicrophonePanel;
    const int microphoneY = mixerY - microphoneHeight;
    mixer.setBounds (0, mixerY, w, mixerHeight);
    microphoneSetup.setBounds (0, microphoneY, w, microphoneHeight);
    roomSetup.setBounds (0, 0, w, microphoneY);
}
