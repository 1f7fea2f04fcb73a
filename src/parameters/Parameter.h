#pragma once

#include <juce_core/juce_core.h>

/** The process-wide description of one parameter: its identifier, default value, range and name. The
    range is the host's for an automatable parameter; a plain number with a range (minimum < maximum)
    is read within it by readFiniteInRange(); other plain values have none (0, 0). */
struct Parameter
{
    int id = 0;
    juce::var defaultValue;
    double minimum = 0.0;
    double maximum = 0.0;
    juce::String name;
    juce::String label;
    bool automatable = false;
    float skew = 0.0f;
};
