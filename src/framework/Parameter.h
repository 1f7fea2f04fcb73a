#pragma once

#include <juce_core/juce_core.h>

/** A four-character code with the first character in the most significant byte, as the
    multi-character constants of classic plug-in code produce it, but portable. */
constexpr int fourCC (const char (&code)[5]) noexcept
{
    return (int) (((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
                  | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3]);
}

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
