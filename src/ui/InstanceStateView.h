#pragma once

#include "framework/PluginParameters.h"
#include "ui/ZolColourPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows what an instance's list row and its strip's header both show of it, as stored and without a
    write: the name, on/off, solo, mute and the colour, which it returns. A name written elsewhere
    meanwhile (a preset, another editor) ends an edit in progress without a write. */
juce::Colour showInstanceState (const PluginParameters& parameters, juce::Label& name, juce::Button& onOff,
                                juce::Button& solo, juce::Button& mute, ColourComponent& swatch);
