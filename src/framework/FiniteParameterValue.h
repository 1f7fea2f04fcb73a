#pragma once

#include "framework/PluginParameters.h"

#include <cmath>

/** A plain number as the engine may use it. Host parameters are clamped when they are stored; plain
    values are kept as a project or preset stored them, which may be damaged. NaN or ±infinity reads as
    the fallback, any other value is kept within [minimum, maximum]. */
inline double finiteInRange (double value, double minimum, double maximum, double fallback) noexcept
{
    return std::isfinite (value) ? juce::jlimit (minimum, maximum, value) : fallback;
}

/** The set's value of a plain number with a range (Parameter::minimum < Parameter::maximum): within the
    range, NaN or ±infinity reading as the descriptor's default. Not on the audio thread. */
inline double readFiniteInRange (const PluginParameters& set, const Parameter& descriptor)
{
    jassert (descriptor.minimum < descriptor.maximum);
    return finiteInRange (set.getValue<double> (descriptor), descriptor.minimum, descriptor.maximum,
                          (double) descriptor.defaultValue);
}
