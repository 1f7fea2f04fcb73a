#pragma once

#include <juce_core/juce_core.h>

/** A stored value as a test's message shows it. juce::var's own text form converts a double to int
    on the way, which is undefined for NaN. */
inline juce::String varText (const juce::var& value)
{
    return value.isDouble() ? juce::String ((double) value) : value.toString();
}
