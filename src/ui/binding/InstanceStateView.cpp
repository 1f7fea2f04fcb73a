/*
 * Copies an instance's stored name, cut to the shown length, and its colour into a label and a
 * swatch.
 */
#include "ui/binding/InstanceStateView.h"

#include "parameters/ZolPluginParameters.h"

juce::Colour showInstanceState (const ParameterBinding& binding, juce::Label& name, ColourComponent& swatch)
{
    const auto storedName = binding.getValue<juce::String> (ZOL::PluginInstance::Name)
                                .substring (0, ZOL::PluginInstance::maxShownNameLength);
    // An unchanged name leaves an open edit alone; only a changed one closes the editor without a
    // write.
    if (name.getText() != storedName)
    {
        name.hideEditor (true);
        name.setText (storedName, juce::dontSendNotification);
    }

    const auto colour =
        juce::Colour::fromString (binding.getValue<juce::String> (ZOL::PluginInstance::Colour));
    swatch.setCurrentColour (colour);
    return colour;
}
