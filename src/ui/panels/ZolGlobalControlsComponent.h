#pragma once

#include "ui/panels/MicrophoneMixerComponent.h"
#include "ui/panels/MicrophoneSetupComponent.h"
#include "ui/panels/RoomSetupComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The group controls column: the room panel on top, the microphone set-up panel and the mixer below.
    Each panel follows the shown group by itself; the column only owns and stacks them. Message thread. */
class ZolGlobalControlsComponent : public juce::Component
{
public:
    static constexpr int mixerHeight = 292, tallMicrophonePanel = 144, shortMicrophonePanel = 106,
                         roomPanelMinimum = 340;

    /** Where the three panels go in a column of this size. */
    struct Layout
    {
        juce::Rectangle<int> roomSetup, microphoneSetup, mixer;
    };
    static Layout layoutFor (int width, int height);

    explicit ZolGlobalControlsComponent (EditorContext& context);

    void paint (juce::Graphics& g) override;
    void resized() override;

    RoomSetupComponent& getRoomSetup() noexcept { return roomSetup; }
    MicrophoneSetupComponent& getMicrophoneSetup() noexcept { return microphoneSetup; }
    MicrophoneMixerComponent& getMixer() noexcept { return mixer; }

private:
    // Built and registered with the group manager in this order, so a group switch refreshes the mixer
    // first and the room panel last.
    RoomSetupComponent roomSetup;
    MicrophoneSetupComponent microphoneSetup;
    MicrophoneMixerComponent mixer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolGlobalControlsComponent)
};
