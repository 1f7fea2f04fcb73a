#pragma once

#include "scene/MicrophoneMixerParameters.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/panels/MixerChannelComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The bottom panel of the group column: one strip per channel of the selected group's microphone
    mixer, in capsule order. Strips come and go with the channel count; any move of any strip writes
    every channel of the mixer, the others as they are, with notification and without gestures (the
    mixer is no host parameter). Message thread. */
class MicrophoneMixerComponent : public juce::Component
{
public:
    static constexpr int titleHeight = 26, channelWidth = 60;

    explicit MicrophoneMixerComponent (EditorContext& context);
    ~MicrophoneMixerComponent() override;

    /** The area the strips fill in a panel of this size: centred, below the headline. */
    static juce::Rectangle<int> channelAreaFor (int width, int height, int numChannels);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Reads the group's mixer and shows it: strips added or removed to match, every control set
        without notification. */
    void handleParameterChange();

    /** A strip moved: writes the controls of every strip as the group's mixer. */
    void updateParameters();

    int getNumStrips() const noexcept { return channelStrips.size(); }
    MixerChannelComponent* getStrip (int index) const noexcept { return channelStrips[index]; }

private:
    void updateDisplay();

    MicrophoneMixerParameters mixerParameters;
    juce::OwnedArray<MixerChannelComponent> channelStrips;
    juce::Rectangle<int> channelArea;
    // Last, so that its first refresh finds the strips' list.
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MicrophoneMixerComponent)
};
