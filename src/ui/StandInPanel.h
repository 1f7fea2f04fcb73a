#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the place of an editor panel that is not built yet: the toolbar, the instance list, the group
    controls column, the instance controls container and the preferences window. It takes the panel's
    name and bounds, so that the window's layout can be laid out, tested and looked at now; each panel
    replaces its own stand-in when it is built. */
class StandInPanel : public juce::Component
{
public:
    explicit StandInPanel (const juce::String& partName);

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE (StandInPanel)
};
