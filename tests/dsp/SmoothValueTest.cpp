#include "dsp/RampTarget.h"
#include "dsp/SmoothValue.h"

#include <gtest/gtest.h>

namespace
{
SmoothValue makeRamp (float rate, bool proportional, float start)
{
    SmoothValue v{};
    v.rate = rate;
    v.proportional = proportional;
    v.target = start;
    v.current = start;
    return v;
}

std::vector<float> run (SmoothValue& v, int n)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back (v.nextValue());
    return out;
}
} // namespace

TEST (SmoothValue, RampsLinearlyOverItsLengthThenHoldsTheTarget)
{
    struct Case
    {
        float rate;
        bool proportional;
        float from, to;
        int expectedLength;
    };
    const Case cases[] = {
        {10.0f, false, 0.0f, 1.0f, 10},
        {10.0f, false, 2.0f, -3.0f, 10},
        {100.0f, true, 0.0f, 0.5f, 50}, // samples per unit of change
        {100.0f, true, 1.0f, 0.75f, 25},
        {5.0f, true, 0.0f, 0.1f, 0},  // |change| x rate = 0.5 rounds to 0 (half to even): at once
        {5.0f, true, 0.0f, 0.3f, 2},  // 1.5 rounds to 2
        {2.5f, false, 0.0f, 1.0f, 2}, // 2.5 rounds to 2
        {0.0f, false, 0.0f, 1.0f, 0}, // no ramp length yet: snaps, no division by zero
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " from " << c.from << " to " << c.to);
        auto v = makeRamp (c.rate, c.proportional, c.from);
        v.setTarget (c.to);
        EXPECT_EQ (v.samplesLeft, c.expectedLength);
        EXPECT_TRUE (std::isfinite (v.step));

        const auto values = run (v, c.expectedLength + 3);
        for (int i = 0; i < c.expectedLength; ++i)
            EXPECT_NEAR (values[(size_t) i],
                         c.from + (c.to - c.from) * float (i + 1) / float (c.expectedLength), 1e-5f);
        for (int i = c.expectedLength; i < c.expectedLength + 3; ++i)
            EXPECT_EQ (values[(size_t) i], c.to);
        EXPECT_FALSE (v.isRunning());
    }
}

TEST (SmoothValue, RetargetStartsFromTheValueReachedAndAnEqualTargetChangesNothing)
{
    auto v = makeRamp (10.0f, false, 0.0f);
    v.setTarget (1.0f);
    run (v, 4); // reached 0.4

    const SmoothValue before = v;
    v.setTarget (1.0f);
    EXPECT_EQ (v.samplesLeft, before.samplesLeft);
    EXPECT_EQ (v.step, before.step);
    EXPECT_EQ (v.current, before.current);

    v.setTarget (-0.6f);
    EXPECT_EQ (v.samplesLeft, 10);
    const auto values = run (v, 10);
    EXPECT_NEAR (values[0], 0.4f - 0.1f, 1e-6f);
    EXPECT_NEAR (values[9], -0.6f, 1e-6f);

    // A ramp that has ended starts the next one from its target, not from a stale current value.
    v.current = 123.0f;
    v.setTarget (0.4f);
    EXPECT_NEAR (v.nextValue(), -0.6f + 0.1f, 1e-6f);
}

TEST (RampTarget, TheLastPublishedValueIsAppliedOnceAndNeverLost)
{
    auto v = makeRamp (8.0f, false, 0.0f);
    RampTarget target;

    target.applyTo (v);
    EXPECT_FALSE (v.isRunning());

    target.set (0.25f);
    target.set (1.0f); // two writes before the audio thread looks: one ramp, to the last value
    target.applyTo (v);
    EXPECT_EQ (v.target, 1.0f);
    EXPECT_EQ (v.samplesLeft, 8);

    run (v, 3);
    target.applyTo (v); // nothing new waiting: the ramp runs on
    EXPECT_EQ (v.samplesLeft, 5);
}
