/*
 * Checks that readFiniteInRange always gives a finite number within a parameter's range, whatever
 * is stored for it, and that the stored var itself stays exactly as it was written. A parameter
 * set gets two registered descriptors. Each case stores a value with notification, reads it back
 * through readFiniteInRange and then compares the raw var the set kept. The last checks call
 * finiteInRange directly, with explicit bounds and a fallback.
 */
#include "VarText.h"
#include "framework/FiniteParameterValue.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <limits>

TEST (FiniteParameterValue, DamagedPlainNumbersReadFiniteWithinTheirRange)
{
    // The descriptors are set up before they are registered in the set, in the same order
    // InstanceRecordFixture follows.
    ZOL::setupDefaultParameters();
    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    set.registerParameter (ZOL::Global::OutputGain);
    set.registerParameter (ZOL::Global::DryWet);

    const double infinity = std::numeric_limits<double>::infinity();
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const Parameter* descriptor;
        juce::var stored;
        double expected;
    };
    // Finite values past a bound come back as the nearer bound (1000 gives 12, -1000 gives -100).
    // The non-finite ones give the fallback 0. An int and the string "1000" are read as numbers,
    // and an empty var reads as the fallback.
    const Case cases[] = {
        // The group's output level: -100 to +12 dB, NaN and ±Inf as 0 dB.
        {&ZOL::Global::OutputGain, -6.5, -6.5},
        {&ZOL::Global::OutputGain, 12.0, 12.0},
        {&ZOL::Global::OutputGain, -100.0, -100.0},
        {&ZOL::Global::OutputGain, 1000.0, 12.0},
        {&ZOL::Global::OutputGain, -1000.0, -100.0},
        {&ZOL::Global::OutputGain, infinity, 0.0},
        {&ZOL::Global::OutputGain, -infinity, 0.0},
        {&ZOL::Global::OutputGain, notANumber, 0.0},
        {&ZOL::Global::OutputGain, 3, 3.0},
        {&ZOL::Global::OutputGain, juce::var ("1000"), 12.0},
        {&ZOL::Global::OutputGain, juce::var(), 0.0},
        // Dry/wet: -100 to +100 %, NaN and ±Inf as 0 %.
        {&ZOL::Global::DryWet, 40.0, 40.0},
        {&ZOL::Global::DryWet, 250.0, 100.0},
        {&ZOL::Global::DryWet, -250.0, -100.0},
        {&ZOL::Global::DryWet, infinity, 0.0},
        {&ZOL::Global::DryWet, notANumber, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.descriptor->name + " " + varText (c.stored));
        set.setValue (*c.descriptor, c.stored, juce::sendNotification);
        EXPECT_EQ (readFiniteInRange (set, *c.descriptor), c.expected);
        const auto kept = set.getValue<juce::var> (*c.descriptor);
        // The test compares type and text, not values, because a stored NaN never compares equal
        // to itself.
        EXPECT_TRUE (kept.hasSameTypeAs (c.stored) && varText (kept) == varText (c.stored))
            << "the stored value itself is kept as it was";
    }

    // A finite value past the top gives the top bound, but a non-finite one gives the fallback
    // 0.5, not a bound.
    EXPECT_EQ (finiteInRange (5.0, -1.0, 1.0, 0.5), 1.0);
    EXPECT_EQ (finiteInRange (-infinity, -1.0, 1.0, 0.5), 0.5);
    // The smallest subnormal double is finite and inside the range, so it must come back
    // unchanged, neither flushed to zero nor replaced by the fallback.
    EXPECT_EQ (finiteInRange (4.9e-324, -1.0, 1.0, 0.5), 4.9e-324);
}
