/*
 * Shows and edits the selected group's microphone mixer as a row of MixerChannelComponent strips.
 * Incoming changes go through the binding's callback: handleParameterChange reads the mixer, or
 * empties it when there are no parameters. updateDisplay then grows or shrinks the strip list and
 * sets every control quietly. In the other direction, each strip calls updateParameters, which
 * rebuilds the whole mixer from all strips and writes it as one value.
 */
#include "ui/panels/MicrophoneMixerComponent.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolDrawMethods.h"

MicrophoneMixerComponent::MicrophoneMixerComponent (EditorContext& context)
    : juce::Component ("MicrophoneMixerComponent"),
      binding (context, ParameterBinding::Target::selectedGroup(), {&ZOL::MicrophoneMixer::Parameters},
               [this] { handleParameterChange(); })
{
}

MicrophoneMixerComponent::~MicrophoneMixerComponent()
{
    // Strips are removed from the end one at a time; the OwnedArray deletes each one.
    while (!channelStrips.isEmpty())
        channelStrips.removeLast();
}

juce::Rectangle<int> MicrophoneMixerComponent::channelAreaFor (int width, int height, int numChannels)
{
    // For example, 4 channels in a 300 px wide panel give a 240 px area starting at x 30, below
    // the 26 px title.
    const int areaWidth = channelWidth * numChannels;
    return {(width - areaWidth) / 2, titleHeight, areaWidth, height - titleHeight};
}

void MicrophoneMixerComponent::handleParameterChange()
{
    // Without parameters the channel list is emptied, so updateDisplay removes every strip.
    if (auto* parameters = binding.getParameters())
        mixerParameters.readFromPluginParameters (*parameters);
    else
        mixerParameters.channels.clearQuick();
    updateDisplay();
}

void MicrophoneMixerComponent::updateDisplay()
{
    const int n = mixerParameters.channels.size();
    while (channelStrips.size() < n)
    {
        auto* strip = new MixerChannelComponent (*this);
        addAndMakeVisible (strip);
        // Lets the new strip restyle itself from the look-and-feel it inherits now that it has a
        // parent.
        strip->sendLookAndFeelChange();
        channelStrips.add (strip);
    }
    // A strip that stays is only refreshed, so a drag on it carries on through a refresh.
    while (channelStrips.size() > n)
        channelStrips.removeLast();

    for (int i = 0; i < n; ++i)
    {
        const auto& channel = mixerParameters.channels.getReference (i);
        auto& strip = *channelStrips[i];
        // Controls are set without notification, so filling them never calls updateParameters
        // back.
        strip.getPanKnob().setValue (MixerChannelComponent::knobValueForPan (channel.pan),
                                     juce::dontSendNotification);
        strip.getGainFader().setValue (channel.gainDb, juce::dontSendNotification);
        strip.getSoloButton().setToggleState (channel.solo, juce::dontSendNotification);
        strip.getMuteButton().setToggleState (channel.mute, juce::dontSendNotification);
    }

    // Lays the panel out again for the new strip count, which also updates the channelArea that
    // paint uses.
    resized();
    repaint();
}

void MicrophoneMixerComponent::updateParameters()
{
    // The mixer is sized to the strips, and then every channel is overwritten from its strip's
    // controls.
    mixerParameters.setNumChannels (channelStrips.size());
    for (int i = 0; i < channelStrips.size(); ++i)
    {
        auto& strip = *channelStrips[i];
        mixerParameters.channels.set (
            i, {(float) strip.getGainFader().getValue(),
                MixerChannelComponent::panForKnobValue (strip.getPanKnob().getValue()),
                strip.getSoloButton().getToggleState(), strip.getMuteButton().getToggleState(), false});
    }
    // One write carries all channels, so moving one strip rewrites the others as they stand.
    binding.setValue (ZOL::MicrophoneMixer::Parameters, mixerParameters.toVar());
}

void MicrophoneMixerComponent::resized()
{
    channelArea = channelAreaFor (getWidth(), getHeight(), channelStrips.size());
    for (int i = 0; i < channelStrips.size(); ++i)
        channelStrips[i]->setBounds (channelArea.getX() + channelWidth * i, titleHeight, channelWidth,
                                     channelArea.getHeight());
}

void MicrophoneMixerComponent::paint (juce::Graphics& g)
{
    ZolDrawMethods::moduleHeadline (g, "MIC MIXER", getLocalBounds(), false);
    // The well sits one pixel outside the strip area. jmax keeps its size at zero or more, for
    // example in a panel shorter than the title.
    const auto well = channelArea.expanded (1);
    ZolDrawMethods::bevelDown (
        g, {well.getX(), well.getY(), juce::jmax (0, well.getWidth()), juce::jmax (0, well.getHeight())});
}
