#include "engine/InputOffset.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class InputOffsetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZOL::setupDefaultParameters();
        for (auto* p :
             {&ZOL::InputOffset::GainOffsetLR, &ZOL::InputOffset::DelayOffsetLR, &ZOL::InputOffset::Bypass})
            set.registerParameter (*p);
    }

    void write (double gainDb, double delayMs, bool bypassed = false)
    {
        set.setValue (ZOL::InputOffset::GainOffsetLR, gainDb, juce::sendNotification);
        set.setValue (ZOL::InputOffset::DelayOffsetLR, delayMs, juce::sendNotification);
        set.setValue (ZOL::InputOffset::Bypass, bypassed, juce::sendNotification);
    }

    void prepare (InputOffset& stage, int blockSize = 512)
    {
        stage.configuration = PlaybackConfiguration (rate, 2, 2, blockSize);
        stage.initialize();
    }

    // Runs left = l, right = r through the stage in blocks, in place; returns both output channels.
    std::vector<std::vector<float>> run (InputOffset& stage, const std::vector<float>& l,
                                         const std::vector<float>& r, int blockSize = 512)
    {
        std::vector<std::vector<float>> out (2, std::vector<float> (l.size()));
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < (int) l.size(); start += blockSize)
        {
            const int n = juce::jmin (blockSize, (int) l.size() - start);
            buffer.copyFrom (0, 0, l.data() + start, n);
            buffer.copyFrom (1, 0, r.data() + start, n);
            stage.process (buffer, buffer, n);
            for (int c = 0; c < 2; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n,
                           out[(size_t) c].begin() + start);
        }
        return out;
    }

    static std::vector<float> noise (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<float> x ((size_t) n);
        for (auto& v : x)
            v = random.nextFloat() * 2.0f - 1.0f;
        return x;
    }

    const int rate = 48000;
    PluginParameters set{nullptr, PluginParameters::defaultSlots};
};
} // namespace

TEST_F (InputOffsetFixture, AttenuatesTheLouderChannelAndDelaysTheEarlierOne)
{
    struct Case
    {
        double gainDb, delayMs;
        float leftGain, rightGain;
        int leftDelay, rightDelay;
    };
    const float minus6 = (float) std::pow (10.0, -6.0 / 20.0);
    const Case cases[] = {
        {0.0, 0.0, 1.0f, 1.0f, 0, 0},
        {6.0, 0.0, minus6, 1.0f, 0, 0},
        {-6.0, 0.0, 1.0f, minus6, 0, 0},
        {0.0, -2.0, 1.0f, 1.0f, 0, 96},
        {-3.0, 1.5, 1.0f, (float) std::pow (10.0, -3.0 / 20.0), 72, 0},
        {0.0, 20.0, 1.0f, 1.0f, 720, 0}, // beyond the 15 ms the lines hold
        {0.0, -20.0, 1.0f, 1.0f, 0, 720},
        {200.0, 0.0, 0.0f, 1.0f, 0, 0}, // -200 dB is silence
    };
    const auto l = noise (4000, 1), r = noise (4000, 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.gainDb << " dB, " << c.delayMs << " ms");
        // Straight to the stage: a stored value may lie outside the ranges the set keeps to.
        InputOffset stage (set);
        prepare (stage);
        stage.setParameters ({(float) c.gainDb, (float) c.delayMs}, false);
        stage.releaseResources();
        const auto out = run (stage, l, r, 300);

        for (int i = 0; i < (int) l.size(); ++i)
        {
            const float el = i < c.leftDelay ? 0.0f : c.leftGain * l[(size_t) (i - c.leftDelay)];
            const float er = i < c.rightDelay ? 0.0f : c.rightGain * r[(size_t) (i - c.rightDelay)];
            if (c.gainDb == 0.0)
            {
                ASSERT_EQ (out[0][(size_t) i], el) << i; // untouched, sample for sample
                ASSERT_EQ (out[1][(size_t) i], er) << i;
            }
            ASSERT_NEAR (out[0][(size_t) i], el, 1e-6f) << i;
            ASSERT_NEAR (out[1][(size_t) i], er, 1e-6f) << i;
        }
    }
}

TEST_F (InputOffsetFixture, ADelayChangeGlidesThreeMillisecondsPerSampleOfChange)
{
    write (0.0, 0.0);
    InputOffset stage (set);
    prepare (stage);

    // Two writes before the change is handled: only the second is applied.
    set.setValue (ZOL::InputOffset::DelayOffsetLR, 5.0, juce::sendNotification);
    set.setValue (ZOL::InputOffset::DelayOffsetLR, 2.0, juce::sendNotification);
    stage.timerCallback();

    // A ramp signal shows the delay read back: linear interpolation of a ramp is exact.
    const int glide = 96 * 144; // 96 samples of change at 144 samples each
    std::vector<float> ramp (glide + 2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;
    const auto out = run (stage, ramp, ramp, 256);

    for (int i = 0; i < (int) ramp.size(); ++i)
    {
        const double delay = 96.0 * juce::jmin (1.0, (double) (i + 1) / glide);
        ASSERT_NEAR (out[0][(size_t) i], i - delay, 0.02) << "sample " << i;
        ASSERT_EQ (out[1][(size_t) i], (float) i);
    }
    EXPECT_FLOAT_EQ (out[0].back(), (float) (ramp.size() - 1 - 96));
}

TEST_F (InputOffsetFixture, BypassFadesWithoutShiftingTheSignal)
{
    // With no offset the corrected and the dry signal are the same, so the output must equal the input
    // through both fades (up to the ramps' rounding): a dry copy delayed by the usual 192 samples would
    // comb-filter here, and at rest bypassed the signal would jump.
    write (0.0, 0.0);
    InputOffset stage (set);
    prepare (stage);
    const auto x = noise (3 * 9600, 5), y = noise (3 * 9600, 6);

    for (bool bypassed : {true, false, true})
    {
        SCOPED_TRACE (bypassed);
        set.setValue (ZOL::InputOffset::Bypass, bypassed, juce::sendNotification);
        stage.timerCallback();
        const auto out = run (stage, x, y, 128);
        for (int i = 0; i < (int) x.size(); ++i)
        {
            ASSERT_NEAR (out[0][(size_t) i], x[(size_t) i], 5e-4f) << i;
            ASSERT_NEAR (out[1][(size_t) i], y[(size_t) i], 5e-4f) << i;
        }
        EXPECT_EQ (stage.getBypasser().isBypassedAtRest(), bypassed);
    }
}

TEST_F (InputOffsetFixture, ComingBackFromBypassStartsFromEmptyLinesAndFadesTheCorrectionIn)
{
    write (6.0, 1.0, true);
    InputOffset stage (set);
    prepare (stage);
    ASSERT_TRUE (stage.getBypasser().isBypassedAtRest());

    // Skipped while bypassed: the lines see nothing of this.
    const auto before = noise (2000, 8);
    auto out = run (stage, before, before);
    EXPECT_EQ (out[0], before);

    set.setValue (ZOL::InputOffset::Bypass, false, juce::sendNotification);
    stage.timerCallback();
    const std::vector<float> ones (2 * 9600, 1.0f);
    out = run (stage, ones, ones, 128);

    // Left: the 48-sample line starts empty, so the corrected part is missing for its first 48 samples;
    // after the fade only the corrected signal (×0.501) is left. Right: untouched throughout.
    const float g = (float) std::pow (10.0, -6.0 / 20.0);
    for (int i = 0; i < (int) ones.size(); ++i)
    {
        const float wet = juce::jmin (1.0f, (float) (i + 1) / 9600.0f);
        const float expected = (1.0f - wet) + (i < 48 ? 0.0f : wet * g);
        ASSERT_NEAR (out[0][(size_t) i], expected, 5e-4f) << i;
        ASSERT_NEAR (out[1][(size_t) i], 1.0f, 5e-4f) << i;
    }
}
