/*
 * Checks the basic delay pieces by feeding known signals through them and comparing every output
 * sample. The pieces are a fixed in-place delay, the buffer helpers that read a delay ring and
 * apply a smoothed gain, a delay line that sizes its ring and ramps from millisecond settings, and
 * a mono-to-stereo converter. Two helpers are shared by the tests: one pushes an impulse through a
 * processor in blocks, and one asserts that only one sample is nonzero.
 */
#include "dsp/BufferOperations.h"
#include "dsp/DelayLine.h"
#include "dsp/StaticDelay.h"
#include "dsp/StereoChannelConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Each case pairs the block size actually fed with the largest block the ring is sized for; the
// fed size never exceeds the configured one.
struct BlockCase
{
    int blockSize;
    int configuredBlockSize;
};

// Block sizes up to the configured largest block, including ones that do not divide the ring.
const BlockCase blockCases[] = {{1, 128}, {7, 128}, {64, 128}, {128, 128}, {100, 512}, {512, 512}};

/** Feeds an impulse at sample 0 through process(in, out) in blocks and returns what came out. */
template <typename Process>
std::vector<float> impulseResponse (int total, int blockSize, Process&& process)
{
    std::vector<float> signal ((size_t) total, 0.0f);
    signal[0] = 1.0f;
    // Works in place on one buffer; the last block is cut short by jmin, e.g. total 3000 in blocks
    // of 7 ends with a block of 4 starting at 2996.
    for (int start = 0; start < total; start += blockSize)
        process (signal.data() + start, juce::jmin (blockSize, total - start));
    return signal;
}

void expectSingleImpulseAt (const std::vector<float>& signal, int index)
{
    // Exact equality: an integer delay must copy the impulse unchanged. ASSERT stops at the first
    // wrong sample.
    for (int i = 0; i < (int) signal.size(); ++i)
        ASSERT_EQ (signal[(size_t) i], i == index ? 1.0f : 0.0f) << "at sample " << i;
}
} // namespace

TEST (StaticDelay, DelaysByExactlyItsDelayInPlaceForAnyBlockSize)
{
    for (const auto& c : blockCases)
    {
        SCOPED_TRACE (testing::Message() << "block " << c.blockSize << " of " << c.configuredBlockSize);
        StaticDelay delay;
        // The ring length comes from the delay together with the configured block, so a full block
        // can still read 192 samples back.
        delay.setup (192, StaticDelay::ringLengthFor (192, c.configuredBlockSize));
        const auto out = impulseResponse (3000, c.blockSize,
                                          [&] (float* block, int n) { delay.process (block, block, n); });
        expectSingleImpulseAt (out, 192);
    }
}

TEST (BufferOperations, IntegerDelaysPassAndGlidingDelaysInterpolate)
{
    DelayBuffer ring;
    ring.setLength (64);
    // Value-initialised, so the smoothed delay starts with everything at zero and no ramp pending.
    SmoothValue delay{};

    std::vector<float> in (48), out (48);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = float (i + 1) * 0.5f;

    // Delay 0 is the input sample for sample.
    BufferOperations::applyDelay (out.data(), in.data(), ring, delay, 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (out[(size_t) i], in[(size_t) i]);

    // A fixed delay of 5 reads 5 samples back, across the previous block.
    delay.target = 5.0f;
    // out[16..20] read in[11..15], which only the ring holds from the previous call.
    BufferOperations::applyDelay (out.data() + 16, in.data() + 16, ring, delay, 16);
    for (int i = 16; i < 32; ++i)
        EXPECT_EQ (out[(size_t) i], in[(size_t) i - 5]);

    // Gliding from 10 toward 11 in steps of 0.25: x = 10.25 reads 0.75 of 10 back and 0.25 of 11 back.
    delay.current = 10.0f;
    delay.target = 11.0f;
    delay.step = 0.25f;
    delay.samplesLeft = 4;
    // For the first sample, x = 10.25 gives k = 10 and f = 0.25, so out[32] = 0.75 * in[22] + 0.25
    // * in[21]. The delay takes one step before the first read, which is why x uses i + 1.
    BufferOperations::applyDelay (out.data() + 32, in.data() + 32, ring, delay, 4);
    for (int i = 0; i < 4; ++i)
    {
        const int n = 32 + i;
        const float x = 10.0f + 0.25f * float (i + 1);
        const int k = (int) x;
        const float f = x - (float) k;
        EXPECT_NEAR (out[(size_t) n], (1.0f - f) * in[(size_t) (n - k)] + f * in[(size_t) (n - k - 1)],
                     1e-6f);
    }
    EXPECT_NEAR (out[32], 0.75f * in[22] + 0.25f * in[21], 1e-6f);
}

TEST (BufferOperations, SteadyGainsOfOneAndZeroAndARampedGain)
{
    juce::AudioBuffer<float> buffer (2, 8);
    SmoothValue gain{};

    buffer.clear();
    buffer.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 5, 2.0f);
    gain.target = 0.0f;
    BufferOperations::applyGain (buffer, gain, 8); // zeroed, not multiplied: NaN goes too
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (buffer.getSample (ch, i), 0.0f);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            buffer.setSample (ch, i, 1.0f);
    // A rate of 4 spreads the change from 0 to 1 over four samples: 0.25, 0.5, 0.75 and then 1,
    // which is held for the rest of the block.
    gain.rate = 4.0f;
    gain.setTarget (1.0f); // from 0 over 4 samples
    BufferOperations::applyGain (buffer, gain, 8);
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            EXPECT_FLOAT_EQ (buffer.getSample (ch, i), expected[i]);

    // No channels: the ramp still advances by the block.
    juce::AudioBuffer<float> none (0, 0);
    // Ramping back from 1 to 0 at rate 4 leaves 4 samples to go, and a block of 3 leaves 1, even
    // though no sample is touched.
    gain.setTarget (0.0f);
    BufferOperations::applyGain (none, gain, 3);
    EXPECT_EQ (gain.samplesLeft, 1);
}

TEST (BufferOperations, ASteadyGainScalesEverySampleOnceWhateverTheLength)
{
    // Lengths around the widths of the vector loops, so that a missed or doubled tail shows.
    for (int length : {1, 3, 4, 7, 8, 15, 16, 17, 31, 33, 64, 67, 128})
    {
        SCOPED_TRACE (length);
        // One extra sample past the processed length shows whether the gain wrote beyond the end.
        std::vector<float> samples ((size_t) length + 1);
        for (int i = 0; i <= length; ++i)
            samples[(size_t) i] = 0.37f * (float) (i + 1) - 3.0f;
        const float beyond = samples[(size_t) length];

        SmoothValue gain{};
        gain.target = 0.3f;
        BufferOperations::applyGain (samples.data(), gain, length);
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (samples[(size_t) i], (0.37f * (float) (i + 1) - 3.0f) * 0.3f) << i;
        EXPECT_EQ (samples[(size_t) length], beyond);
    }
}

TEST (DelayLine, SizesRingAndRampsFromItsTimes)
{
    struct Case
    {
        int rate;
        float maxMs, gainMs, glideMs;
        int limit, glideRate, gainRate;
    };
    // As the case comments show, limit is the sample count for maxMs plus one millisecond, rounded
    // up, plus 1. The glide and gain rates are the milliseconds times rate / 1000, truncated: 44.1
    // * 3 = 132.3 gives 132.
    const Case cases[] = {
        {48000, 15.0f, 200.0f, 3.0f, 769, 144, 9600},   // 48 * 16 = 768 samples + 1
        {48000, 100.0f, 200.0f, 5.0f, 4849, 240, 9600}, // 48 * 101 = 4848 + 1
        {44100, 15.0f, 200.0f, 3.0f, 707, 132, 8820},   // 705.6 -> 706; 132.3 -> 132
    };
    for (const auto& c : cases)
    {
        DelayLine line;
        line.maximumDelayMs = c.maxMs;
        line.gainRampMs = c.gainMs;
        line.glideMsPerSample = c.glideMs;
        line.configuration = PlaybackConfiguration (c.rate, 2, 2, 256);
        line.initialize();
        EXPECT_EQ (line.delayLimit, c.limit);
        // The ring holds the delay limit plus one configured block of 256.
        EXPECT_EQ (line.ring.length, c.limit + 256);
        EXPECT_EQ ((int) line.delay.rate, c.glideRate);
        EXPECT_TRUE (line.delay.proportional);
        EXPECT_EQ ((int) line.gain.rate, c.gainRate);

        // The largest delay a block of the largest size can read.
        line.delay.setTarget ((float) line.delayLimit);
        line.releaseResources();
        std::vector<float> signal (256 * 30, 0.0f);
        signal[0] = 1.0f;
        for (size_t start = 0; start < signal.size(); start += 256)
            BufferOperations::applyDelay (signal.data() + start, signal.data() + start, line.ring, line.delay,
                                          256);
        // The impulse fed at sample 0 must come out once, at exactly the delay limit, and nowhere
        // else.
        for (int i = 0; i < (int) signal.size(); ++i)
            ASSERT_EQ (signal[(size_t) i], i == c.limit ? 1.0f : 0.0f) << i;
    }
}

TEST (StereoChannelConverter, MonoBecomesTwoEqualChannelsAndStereoIsLeftAlone)
{
    // With one configured input, channel 1 is overwritten by channel 0. With two, channel 1 keeps
    // its -1.
    for (int inputs : {1, 2})
    {
        StereoChannelConverter converter;
        converter.configuration = PlaybackConfiguration (48000, inputs, 2, 16);
        juce::AudioBuffer<float> buffer (2, 16);
        for (int i = 0; i < 16; ++i)
        {
            buffer.setSample (0, i, float (i));
            buffer.setSample (1, i, -1.0f);
        }
        converter.process (buffer, buffer, 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (buffer.getSample (1, i), inputs == 1 ? float (i) : -1.0f);

        // When output is a separate buffer, mono fills output channel 1 from input channel 0,
        // where sample 0 is 0.0, and ignores the 7. Stereo copies the 7. Channel 0 is copied in
        // both cases.
        juce::AudioBuffer<float> output (2, 16);
        output.clear();
        buffer.setSample (1, 0, 7.0f);
        converter.process (buffer, output, 16);
        EXPECT_EQ (output.getSample (1, 0), inputs == 1 ? 0.0f : 7.0f);
        EXPECT_EQ (output.getSample (0, 5), 5.0f);
    }
}
