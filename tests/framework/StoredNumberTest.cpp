/*
 * Checks StoredNumber::toInt against a table of stored values. Each row gives a value, the range
 * it must land in, a fallback and the expected integer, and one loop compares every row.
 */
#include "framework/StoredNumber.h"

#include <gtest/gtest.h>

#include <limits>

// Stored numbers reach integers only through StoredNumber: every double, in range or not, converts to a
// defined value (the sanitizer build flags any other float-to-int conversion beyond range).
TEST (StoredNumber, EveryStoredValueConvertsWithinTheRangeAsked)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int intMax = std::numeric_limits<int>::max(), intMin = std::numeric_limits<int>::min();
    struct Case
    {
        const char* what;
        juce::var value;
        // Expected values follow the table's pattern: in-range doubles truncate toward zero (-7.9
        // gives -7), and values beyond the range clamp to the nearer bound. NaN, void and binary
        // give fallback.
        int minimum, maximum, fallback, expected;
    };
    // 2147483648.0 is one past intMax and must clamp, while 2147483647.0 equals intMax exactly.
    const Case cases[] = {
        {"int within", 5, 1, 8, 1, 5},
        {"int above", 9, 1, 8, 1, 8},
        {"int below", -3, 1, 8, 1, 1},
        {"int64 beyond int", (juce::int64) 1 << 40, intMin, intMax, 0, intMax},
        {"int64 below int", -((juce::int64) 1 << 40), intMin, intMax, 0, intMin},
        {"double truncated toward zero", 7.9, intMin, intMax, 0, 7},
        {"negative double truncated toward zero", -7.9, intMin, intMax, 0, -7},
        {"1e300", 1.0e300, intMin, intMax, 0, intMax},
        {"-1e300", -1.0e300, intMin, intMax, 0, intMin},
        {"just beyond int", 2147483648.0, intMin, intMax, 0, intMax},
        {"int's largest as double", 2147483647.0, intMin, intMax, 0, intMax},
        {"+inf", inf, intMin, intMax, 3, intMax},
        {"-inf", -inf, 0, 10, 3, 0},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), 0, 10, 3, 3},
        {"true", true, intMin, intMax, 0, 1},
        {"text of a number", "12.5", intMin, intMax, 0, 12},
        {"text of a huge number", "99999999999999999999999", intMin, intMax, 0, intMax},
        {"void", juce::var(), 1, 8, 4, 4},
        {"binary", juce::var (juce::MemoryBlock (8, true)), 1, 8, 4, 4},
    };
    // c.what goes into the failure message, so a mismatch names its row.
    for (const auto& c : cases)
        EXPECT_EQ (StoredNumber::toInt (c.value, c.minimum, c.maximum, c.fallback), c.expected) << c.what;
}
