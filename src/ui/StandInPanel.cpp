/*
 * Draws a faint outline and the component's name in its top-left corner, and lets every mouse
 * click pass through to what lies beneath.
 */
#include "ui/StandInPanel.h"

StandInPanel::StandInPanel (const juce::String& partName) : juce::Component (partName)
{
    setInterceptsMouseClicks (false, false);
}

void StandInPanel::paint (juce::Graphics& g)
{
    // The outline is drawn more faintly than the name.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x19));
    g.drawRect (getLocalBounds());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x60));
    g.setFont (13.0f);
    g.drawText (getName(), getLocalBounds().reduced (6, 2), juce::Justification::topLeft, true);
}
