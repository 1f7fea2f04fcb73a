#pragma once

#include "ui/StandInPanel.h"
#include "ui/panels/MicrophoneSetupComponent.h"
#include "ui/panels/RoomSetupComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The group controls column: the room panel on top, the microphone set-up panel and the mixer below.
    Scaffolding: it holds the room panel in its final place; the microphone panels are stand-ins until
    the column's own work replaces this class. Message thread. */
class ZolGlobalControlsComponent : public juce::Component
{
public:
    static constexpr int mixerHeight = 292, tallMicrophonePanel = 144, shortMicrophonePanel = 106,
                         roomPanelMinimum = 340;

    ZolGlobalControlsComponent (PluginInstanceSelection& selection, UserInterfaceGroupManager& groupManager);

    void paint (juce::Graphics& g) override;
    void resized() override;

    RoomSetupComponent& getRoomSetup() noexcept { return roomSetup; }
    MicrophoneSetupComponent& getMicrophoneSetup() noexcept { return microphoneSetup; }

private:
    RoomSetupComponent roomSetup;
    MicrophoneSetupComponent microphoneSetup;
    StandInPanel mixer{"MicrophoneMixerComponent"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolGlobalControlsComponent)
};
