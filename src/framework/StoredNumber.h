#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

/** Whole numbers read from stored values (projects, presets, the editor's size text). A stored number
    may be any double, and converting one outside int's range with a cast is undefined behaviour; these
    are the one way such a value becomes an int. */
namespace StoredNumber
{
constexpr int intMinimum = std::numeric_limits<int>::min();
constexpr int intMaximum = std::numeric_limits<int>::max();

/** The value truncated toward zero and held within [minimum, maximum]; NaN reads as the fallback. The
    comparisons are made in double, before any conversion, so no value converts out of range. */
inline int toInt (double value, int minimum = intMinimum, int maximum = intMaximum,
                  int fallbackIfNaN = 0) noexcept
{
    if (std::isnan (value))
        return fallbackIfNaN;
    const double whole = std::trunc (value);
    if (whole <= (double) minimum)
        return minimum;
    if (whole >= (double) maximum)
        return maximum;
    return (int) whole;
}

/** A stored value as an int: integers and doubles held within [minimum, maximum], booleans as 0 or 1,
    text read as the number it starts with; anything else, or NaN, reads as the fallback. */
inline int toInt (const juce::var& value, int minimum = intMinimum, int maximum = intMaximum,
                  int fallback = 0) noexcept
{
    if (value.isInt() || value.isInt64())
        return (int) juce::jlimit ((juce::int64) minimum, (juce::int64) maximum, (juce::int64) value);
    if (value.isBool())
        return toInt ((bool) value ? 1.0 : 0.0, minimum, maximum, fallback);
    if (value.isDouble())
        return toInt ((double) value, minimum, maximum, fallback);
    // juce::String's own integer parse overflows on long digit runs; its double parse saturates.
    if (value.isString())
        return toInt (value.toString().getDoubleValue(), minimum, maximum, fallback);
    return fallback;
}
} // namespace StoredNumber
