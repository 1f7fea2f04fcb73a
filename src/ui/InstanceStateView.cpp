/*
 * Reads an instance's stored name, bypass, solo, mute and colour and sets the given controls from
 * them without notification, so nothing is written back. It returns the parsed colour for the
 * caller's own use.
 */
#include "ui/InstanceStateView.h"

#include "processor/ZolPluginParameters.h"

juce::Colour showInstanceState (const PluginParameters& parameters, juce::Label& name, juce::Button& onOff,
                                juce::Button& solo, juce::Button& mute, ColourComponent& swatch)
{
    const auto storedName = parameters.getValue<juce::String> (ZOL::PluginInstance::Name)
                                .substring (0, ZOL::PluginInstance::maxShownNameLength);
    if (name.getText() != storedName)
    {
        // Passing true discards whatever the user was typing, so a name changed elsewhere wins
        // over an unfinished edit.
        name.hideEditor (true);
        name.setText (storedName, juce::dontSendNotification);
    }

    // The on/off button shows the inverse of Bypass: a bypassed instance shows as off.
    onOff.setToggleState (!parameters.getValue<bool> (ZOL::PluginInstance::Bypass),
                          juce::dontSendNotification);
    solo.setToggleState (parameters.getValue<bool> (ZOL::PluginInstance::Solo), juce::dontSendNotification);
    mute.setToggleState (parameters.getValue<bool> (ZOL::PluginInstance::Mute), juce::dontSendNotification);

    const auto colour =
        juce::Colour::fromString (parameters.getValue<juce::String> (ZOL::PluginInstance::Colour));
    swatch.setCurrentColour (colour);
    return colour;
}
