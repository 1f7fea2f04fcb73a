/*
 * Checks the direct-signal arithmetic through static helpers of the generator and processor: the
 * base gain from path distance and both directivities, the delay left after subtracting the
 * nearest pair's offset, how long a delay change glides, and which kind of generator a frame's
 * setup calls for. setWith builds a render set with one path, so each case varies only the numbers
 * passed in.
 */
#include "engine/DirectSignalProcessor.h"
#include "engine/SingleChannelDirectSignalGenerator.h"
#include "engine/SoundSourceRenderBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Fills only the two directivities and a single path whose trailing fields stay zero and empty;
// the cosines go into the path source first, although the parameters list the microphone first.
ReflectionRenderSet setWith (float distance, float micDirectivity, float micCos, float sourceDirectivity,
                             float sourceCos)
{
    ReflectionRenderSet s;
    s.microphone.directivity = micDirectivity;
    s.source.directivity = sourceDirectivity;
    s.paths.push_back ({distance, sourceCos, micCos, 0, {}});
    return s;
}
} // namespace

TEST (DirectSignal, BaseGainFromDistanceAndBothDirectivities)
{
    struct Case
    {
        const char* what;
        ReflectionRenderSet set;
        float expected;
    };
    // The expectations fit 4 / distance times (1 − d) + d·cos for each end: at 4 m with d = 0.5
    // and cos 0.5 that is 1 × (0.5 + 0.25) = 0.75, while d = 1 with cos 0 or d = 0.5 with cos −1
    // gives 0. Distance 0 expects 40, the value 4 / 0.1 gives.
    const Case cases[] = {
        {"omni pair at 1 m", setWith (1.0f, 0.0f, 0.3f, 0.0f, -0.7f), 4.0f},
        {"omni pair at 2 m", setWith (2.0f, 0.0f, 0.0f, 0.0f, 0.0f), 2.0f},
        {"cardioid source facing away", setWith (1.0f, 0.0f, 1.0f, 0.5f, -1.0f), 0.0f},
        {"figure-eight microphone sideways", setWith (1.0f, 1.0f, 0.0f, 0.0f, 1.0f), 0.0f},
        {"cardioid microphone at 60 degrees, 4 m", setWith (4.0f, 0.5f, 0.5f, 0.0f, 1.0f), 0.75f},
        {"source on the capsule stays finite", setWith (0.0f, 0.0f, 0.0f, 0.0f, 0.0f), 40.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_NEAR (SingleChannelDirectSignalGenerator::baseGainFor (c.set), c.expected, 1e-6);
    }
}

TEST (DirectSignal, DelaysCountFromTheNearestPairAndNeverGoNegative)
{
    const int limit = 4849; // 100 ms plus a millisecond of margin at 48 kHz, and one
    struct Case
    {
        float distance;
        int rate, offset;
        int expected;
    };
    // At 48 kHz, 5 m is round(699.7) = 700 samples, the offset of the first two cases, and the
    // extra 3.43 m is 10 ms, or 480 samples. 60 m is about 8397 samples, past the limit, so it is
    // clamped to the limit.
    const Case cases[] = {
        {5.0f, 48000, juce::roundToInt (5.0 / 343.0 * 48000.0), 0},
        {5.0f + 3.43f, 48000, juce::roundToInt (5.0 / 343.0 * 48000.0), 480},
        {10.0f, 96000, juce::roundToInt (10.0 / 343.0 * 96000.0) + 1, 0}, // a rounding mismatch of one sample
        {60.0f, 48000, 0, limit},
        {4.0e8f, 192000, 1000, limit}, // far beyond an int's range of samples
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.distance);
        EXPECT_EQ (SingleChannelDirectSignalGenerator::delayFor (c.distance, c.rate, c.offset, limit),
                   c.expected);
    }

    SoundSourceRenderBuffer frame;
    // The nearest of the three paths, 5 m, sets the offset, which directOffsetOf both returns and
    // stores in the frame.
    for (float d : {7.0f, 5.0f, 6.0f})
        frame.renderSets.push_back (std::make_unique<ReflectionRenderSet> (setWith (d, 0, 0, 0, 0)));
    EXPECT_EQ (DirectSignalProcessor::directOffsetOf (frame, 48000),
               juce::roundToInt (5.0 / 343.0 * 48000.0));
    EXPECT_EQ (frame.directOffset, juce::roundToInt (5.0 / 343.0 * 48000.0));
}

TEST (DirectSignal, ADelayChangeGlidesFiveMillisecondsPerSample)
{
    SingleChannelDirectSignalGenerator g;
    g.configuration = PlaybackConfiguration (48000, 2, 2, 64);
    g.initialize();
    g.setGain (1.0f);
    // The offset equals the path's own sample count, so the delay target starts at 0.
    g.setParameters (setWith (1.0f, 0, 0, 0, 0), juce::roundToInt (1.0 / 343.0 * 48000.0));
    g.releaseResources();
    ASSERT_EQ (g.getDelayTarget(), 0.0f);

    // 10 samples farther: 10 x 240 samples of glide at 48 kHz.
    const float farther = 1.0f + 10.0f / 48000.0f * 343.0f;
    g.setParameters (setWith (farther, 0, 0, 0, 0), juce::roundToInt (1.0 / 343.0 * 48000.0));
    float in[64] = {}, out[64] = {};
    // Stops 64 samples short of 2400: 37 blocks reach 2368 samples and the glide still runs, and
    // the next block takes it to 2432 and ends it.
    for (int done = 0; done < 2400 - 64; done += 64)
        g.processInto (in, out, 64);
    EXPECT_EQ (g.getDelayTarget(), 10.0f);
    EXPECT_TRUE (g.getDelayLine().delay.isRunning());
    g.processInto (in, out, 64);
    EXPECT_FALSE (g.getDelayLine().delay.isRunning());
}

TEST (DirectSignal, GeneratorFollowsTheSetUp)
{
    struct Case
    {
        bool on, positioned, withSets;
        DirectSignalProcessor::Kind kind;
    };
    // Only the signal on, positioning on and at least one render set give positioned; positioning
    // off gives unpositioned, and no signal or no sets gives inactive.
    const Case cases[] = {
        {true, true, true, DirectSignalProcessor::positioned},
        {true, false, true, DirectSignalProcessor::unpositioned},
        {false, true, true, DirectSignalProcessor::inactive},
        {true, true, false, DirectSignalProcessor::inactive},
    };
    for (const auto& c : cases)
    {
        SoundSourceRenderBuffer f;
        f.setup.directSignalOn = c.on;
        f.setup.directSignalPositioning = c.positioned;
        if (c.withSets)
            f.renderSets.push_back (std::make_unique<ReflectionRenderSet> (setWith (2.0f, 0, 0, 0, 0)));
        EXPECT_EQ (DirectSignalProcessor::kindFor (f), c.kind);
    }
}
