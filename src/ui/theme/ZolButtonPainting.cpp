/*
 * Chooses a skinned button's text colour from its enabled state first and its toggle state second.
 */
#include "ui/theme/ZolButtonPainting.h"
#include "ui/theme/ZolColours.h"

juce::Colour ZolButtonPainting::textColour (const juce::Button& button)
{
    if (!button.isEnabled())
        return juce::Colours::grey;
    return button.getToggleState() ? ZolColours::mainColour : ZolColours::buttonTextColour;
}
