#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** The editor's keyboard traversal, which offers no component: a click on something that takes no
    focus itself (a bar, a knob, the stage, a panel) leaves the focus with the editor instead of passing
    it on to the panel's first focusable child, a button that Return would press, and Tab moves it
    nowhere. What has a key job (the instance list, a label's text editor, the preset browser's columns)
    takes the focus itself when clicked. Message thread. */
class ZolKeyboardFocusTraverser : public juce::ComponentTraverser
{
public:
    juce::Component* getDefaultComponent (juce::Component*) override { return nullptr; }
    juce::Component* getNextComponent (juce::Component*) override { return nullptr; }
    juce::Component* getPreviousComponent (juce::Component*) override { return nullptr; }
    std::vector<juce::Component*> getAllComponents (juce::Component*) override { return {}; }
};
