#pragma once

#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/ZolColourPicker.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Shows the name and the colour of an instance as its list row and its strip's header both do, as
    stored and without a write, and returns the colour. A name written elsewhere meanwhile (a preset,
    another editor) ends an edit in progress without a write. */
juce::Colour showInstanceState (const ParameterBinding& binding, juce::Label& name, ColourComponent& swatch);
