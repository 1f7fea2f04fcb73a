/*
 * Tests three bypass helpers. Bypasser wraps a stretch of processing: inputSignal takes the block
 * before the stretch, the stretch writes its output into the same buffer, and outputSignal mixes
 * in a dry copy delayed by the latency (192 samples when default-constructed) under linear gains
 * that cross-fade over a fifth of a second. SilenceCrossFadeBypasser fades one buffer in place to
 * and from silence, and is checked against a table of states, positions and events.
 * SingleChannelBypasser fades one channel with no delay. CountingListener counts the state changes
 * that each of them reports.
 */
#include "dsp/StaticDelay.h"
#include "engine/Bypasser.h"
#include "engine/SilenceCrossFadeBypasser.h"
#include "engine/SingleChannelBypasser.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Counts bypassStateChanged calls, so a test can check how many state changes were reported.
struct CountingListener : CrossFadeSwitch::Listener
{
    void bypassStateChanged() override { ++calls; }
    int calls = 0;
};

// releaseResources after setBypassed ends any fade at once, so each test starts at rest in the
// requested state.
void prepare (Bypasser& b, int rate, int blockSize, bool bypassed)
{
    b.configuration = PlaybackConfiguration (rate, 2, 2, blockSize);
    b.initialize();
    b.setBypassed (bypassed);
    b.releaseResources();
}
} // namespace

TEST (Bypasser, AtRestBypassedDeliversTheInputDelayedBy192AndAtRestActiveLeavesTheStretchAlone)
{
    struct Case
    {
        int blockSize, configuredBlockSize;
    };
    // Each block size is at most the configured one; 1, 7 and 100 do not divide it.
    const Case cases[] = {{1, 128}, {7, 128}, {64, 128}, {128, 128}, {100, 512}, {512, 512}};

    for (const auto& c : cases)
    {
        for (bool bypassed : {true, false})
        {
            SCOPED_TRACE (testing::Message()
                          << "block " << c.blockSize << (bypassed ? " bypassed" : " active"));
            Bypasser bypasser;
            prepare (bypasser, 48000, c.configuredBlockSize, bypassed);

            const int total = 2000;
            juce::AudioBuffer<float> block (2, c.blockSize);
            for (int start = 0; start < total; start += c.blockSize)
            {
                const int n = juce::jmin (c.blockSize, total - start);
                block.clear();
                // A single impulse in the first block: +1 on the left, −0.5 on the right, and zero
                // after that.
                if (start == 0)
                {
                    block.setSample (0, 0, 1.0f);
                    block.setSample (1, 0, -0.5f);
                }
                // inputSignal runs before the stretch overwrites the buffer, so the dry copy holds
                // the real input.
                bypasser.inputSignal (block, n);
                // The wrapped stretch writes its own output: a constant the bypass must remove.
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (block.getWritePointer (ch), 3.0f, n);
                bypasser.outputSignal (block, n);

                for (int i = 0; i < n; ++i)
                {
                    const int t = start + i;
                    // When bypassed, the impulse comes back at exactly sample 192 and the
                    // stretch's constant 3 is gone; when active, the 3 passes unchanged.
                    const float expected0 = bypassed ? (t == 192 ? 1.0f : 0.0f) : 3.0f;
                    const float expected1 = bypassed ? (t == 192 ? -0.5f : 0.0f) : 3.0f;
                    ASSERT_EQ (block.getSample (0, i), expected0) << "at sample " << t;
                    ASSERT_EQ (block.getSample (1, i), expected1) << "at sample " << t;
                }
            }
        }
    }
}

TEST (Bypasser, SwitchingCrossFadesLinearlyOverAFifthOfASecondWithDryAndWetAligned)
{
    struct Case
    {
        int rate, blockSize, expectedLength;
    };
    // The expected fade length is 0.2 × rate: 9600, 8820, 19200 and 4410 samples.
    const Case cases[] = {{48000, 512, 9600}, {44100, 64, 8820}, {96000, 480, 19200}, {22050, 100, 4410}};

    for (const auto& c : cases)
    {
        for (bool toBypassed : {true, false})
        {
            SCOPED_TRACE (testing::Message()
                          << c.rate << " Hz" << (toBypassed ? " to bypassed" : " to active"));
            Bypasser bypasser;
            // Starts at rest in the state opposite to the one switched to.
            prepare (bypasser, c.rate, c.blockSize, !toBypassed);

            // The wrapped stretch is a 192-sample delay, as the room simulator is. The input ramps, so
            // that a misaligned dry copy would show.
            StaticDelay stretch[2];
            // The ring length comes from ringLengthFor with the delay and the largest block.
            for (auto& d : stretch)
                d.setup (192, StaticDelay::ringLengthFor (192, c.blockSize));

            const int before = 1000; // long enough for both paths to carry signal
            const int total = before + c.expectedLength + 2000;
            juce::AudioBuffer<float> block (2, c.blockSize);
            int fadeFrames = 0;
            bool switched = false;
            for (int start = 0; start < total; start += c.blockSize)
            {
                // The switch is made at the first block start at or after sample 1000, so it
                // always falls on a block boundary.
                if (start >= before && !switched)
                {
                    bypasser.setBypassed (toBypassed);
                    switched = true;
                }

                const int n = juce::jmin (c.blockSize, total - start);
                for (int i = 0; i < n; ++i)
                {
                    // A ramp input, so a dry copy taken from the wrong position changes the
                    // output.
                    block.setSample (0, i, float (start + i));
                    block.setSample (1, i, -2.0f * float (start + i));
                }
                bypasser.inputSignal (block, n);
                for (int ch = 0; ch < 2; ++ch)
                    stretch[ch].process (block.getReadPointer (ch), block.getWritePointer (ch), n);

                // Adds the part of this block still inside the fade, so the total over the run is
                // the fade length.
                fadeFrames += juce::jmin (n, bypasser.getWetGain().samplesLeft);
                // Dry and wet gains run in lock step, which keeps their sum at 1.
                EXPECT_EQ (bypasser.getWetGain().samplesLeft, bypasser.getDryGain().samplesLeft);
                bypasser.outputSignal (block, n);

                for (int i = 0; i < n; ++i)
                {
                    const float delayed = float (start + i - 192);
                    if (start + i < 192 + 192)
                        continue;
                    // Dry and wet both carry the input delayed by 192, so the output is that whatever the
                    // gains, as long as they add to 1; the right channel gets the same gains.
                    ASSERT_NEAR (block.getSample (0, i), delayed, 2e-3f * std::abs (delayed) + 1e-3f)
                        << "at sample " << start + i;
                    // The right channel must stay −2 times the left, so both channels get the same
                    // gains; 1e-2 absorbs rounding on values in the thousands.
                    ASSERT_NEAR (block.getSample (1, i), -2.0f * block.getSample (0, i), 1e-2f);
                }
            }
            // Exactly one fade, of the expected length, has run.
            EXPECT_EQ (fadeFrames, c.expectedLength);
            // After the fade the bypasser rests in the target state.
            EXPECT_EQ (bypasser.getState(), toBypassed ? Bypasser::bypassedAtRest : Bypasser::activeAtRest);
        }
    }
}

TEST (Bypasser, AFadeFromRestFindsTheDryCopyWhateverTheBlockLengthsBefore)
{
    // A fade reads the input of the latency before its first block from the dry copy. The same signal in
    // blocks of one sample, which leave no gap in that copy, must give the same floats as in blocks of
    // mixed lengths, before, during and after a fade that starts at different points.
    struct Case
    {
        int latency, configuredBlockSize;
        std::vector<int> blocks; // repeated
    };
    // Each block list repeats in turn, and no entry exceeds the configured block size; latency 0
    // covers a Bypasser without delay.
    const Case cases[] = {{192, 512, {512, 37, 1, 300, 64}},
                          {192, 128, {128, 100, 7}},
                          {0, 512, {512, 37, 1, 300, 64}},
                          {0, 64, {64, 63, 1}}};
    // Values 1..1000 that change by 919 modulo 1000 from one sample to the next and are never
    // zero, so a missing or shifted dry sample shows.
    auto input = [] (int t) { return 1.0f + (float) ((t * 7919) % 1000); };

    for (const auto& c : cases)
    {
        // Switching after 3, 4 or 8 blocks starts the fade after different mixes of block lengths.
        for (int switchAfterBlocks : {3, 4, 8})
        {
            SCOPED_TRACE (testing::Message()
                          << "latency " << c.latency << ", max block " << c.configuredBlockSize
                          << ", switch after " << switchAfterBlocks << " blocks");
            // reference gets the same signal one sample at a time and gives the expected output.
            Bypasser blocked (c.latency), reference (c.latency);
            prepare (blocked, 48000, c.configuredBlockSize, false);
            prepare (reference, 48000, c.configuredBlockSize, false);

            // The wrapped stretch writes silence, so the output is the dry copy under its gain alone.
            juce::AudioBuffer<float> block (2, c.configuredBlockSize), one (2, 1);
            const int total = 12000;
            for (int start = 0, k = 0; start < total; ++k)
            {
                // Both bypassers are switched before the same input sample.
                if (k == switchAfterBlocks)
                {
                    blocked.setBypassed (true);
                    reference.setBypassed (true);
                }
                const int n = juce::jmin (c.blocks[(size_t) k % c.blocks.size()], total - start);
                for (int i = 0; i < n; ++i)
                {
                    block.setSample (0, i, input (start + i));
                    block.setSample (1, i, -0.5f * input (start + i));
                }
                blocked.inputSignal (block, n);
                block.clear();
                blocked.outputSignal (block, n);

                for (int i = 0; i < n; ++i)
                {
                    one.setSample (0, 0, input (start + i));
                    one.setSample (1, 0, -0.5f * input (start + i));
                    reference.inputSignal (one, 1);
                    one.clear();
                    reference.outputSignal (one, 1);
                    for (int ch = 0; ch < 2; ++ch)
                        ASSERT_EQ (block.getSample (ch, i), one.getSample (ch, 0))
                            << "channel " << ch << " at sample " << start + i;
                }
                start += n;
            }
            // 12000 samples cover the switch point plus the whole 9600-sample fade.
            EXPECT_EQ (blocked.getState(), Bypasser::bypassedAtRest);
        }
    }
}

TEST (Bypasser, FadeGainsAreLinearAndComplementary)
{
    // Dry input 1, wet output 0: the output is the dry gain; from sample 192 of the fade on (before
    // that the dry copy has not been written yet).
    constexpr int rate = 48000, blockSize = 256, length = 9600;
    Bypasser bypasser;
    prepare (bypasser, rate, blockSize, false);
    // The fade to bypassed starts with the first block.
    bypasser.setBypassed (true);

    juce::AudioBuffer<float> block (2, blockSize);
    int t = 0;
    while (t < length + 1000)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, blockSize);
        bypasser.inputSignal (block, blockSize);
        block.clear (0, 0, blockSize);
        // The stretch outputs 0 on channel 0 and 1 on channel 1, so channel 0 shows the dry gain
        // and channel 1 the sum of both gains.
        juce::FloatVectorOperations::fill (block.getWritePointer (1), 1.0f, blockSize);
        bypasser.outputSignal (block, blockSize);
        for (int i = 0; i < blockSize; ++i, ++t)
        {
            // Both gains take one step before the first sample: at t = 0 wet is 1 − 1/9600, and at
            // t = 9599 dry reaches 1 and wet 0, where they stay.
            const float dry = t >= 192 ? juce::jmin (1.0f, float (t + 1) / float (length)) : 0.0f;
            const float wet = juce::jmax (0.0f, 1.0f - float (t + 1) / float (length));
            ASSERT_NEAR (block.getSample (0, i), dry, 5e-4f) << t;
            // Before sample 192 channel 1 carries only the wet gain, because the dry copy is still
            // empty.
            ASSERT_NEAR (block.getSample (1, i), dry + wet, 5e-4f) << t;
        }
    }
}

TEST (Bypasser, ListenerHearsEveryStateChangeAndRepeatedRequestsDoNotRestartAFade)
{
    Bypasser bypasser;
    prepare (bypasser, 48000, 480, false);
    CountingListener listener;
    bypasser.setListener (&listener);
    juce::AudioBuffer<float> block (2, 480);
    block.clear();

    auto runBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            bypasser.inputSignal (block, 480);
            bypasser.outputSignal (block, 480);
        }
    };

    bypasser.setBypassed (true);
    // 5 blocks of 480 cover 2400 of the 9600 fade samples.
    runBlocks (5);
    EXPECT_EQ (bypasser.getState(), Bypasser::fadingToBypassed);
    // Starting the fade counts as one reported change.
    EXPECT_EQ (listener.calls, 1);

    const int left = bypasser.getWetGain().samplesLeft;
    // A repeated request for the same state leaves the fade running: one more block takes 480
    // samples off what was left.
    bypasser.setBypassed (true);
    runBlocks (1);
    EXPECT_EQ (bypasser.getWetGain().samplesLeft, left - 480);

    // 26 blocks in all make 12480 samples, past the 9600 of the fade, so it ends at rest with a
    // second call.
    runBlocks (20);
    EXPECT_EQ (bypasser.getState(), Bypasser::bypassedAtRest);
    EXPECT_EQ (listener.calls, 2);

    bypasser.setBypassed (false);
    // 25 blocks, 12000 samples, cover the fade back; it brings two more calls, one for the start
    // and one for the end.
    runBlocks (25);
    EXPECT_EQ (bypasser.getState(), Bypasser::activeAtRest);
    EXPECT_EQ (listener.calls, 4);

    // A reset during a fade ends it at its target without a call.
    bypasser.setBypassed (true);
    runBlocks (2);
    EXPECT_EQ (listener.calls, 5);
    // releaseResources during this fade jumps to its end: bypassed, dry gain 1, and no call.
    bypasser.releaseResources();
    EXPECT_EQ (bypasser.getState(), Bypasser::bypassedAtRest);
    EXPECT_EQ (bypasser.getDryGain().current, 1.0f);
    EXPECT_EQ (listener.calls, 5);
}

TEST (SilenceCrossFadeBypasser, FollowsItsTransitionTable)
{
    constexpr int L = 100;
    enum Event
    {
        bypass,
        unbypass,
        force,
        release
    };
    struct Case
    {
        const char* name;
        int from;    // reached by the set-up below
        int fromPos; // position in the state reached
        Event event;
        int to;
        int toPos; // position after the event, before any further block
    };
    using S = SilenceCrossFadeBypasser;
    // From a fade, the set-up has run 30 samples of it: position 70.
    const Case cases[] = {
        {"passing, bypass", S::passing, 0, bypass, S::fadingOut, L},
        {"fading in, bypass (continues from its gain)", S::fadingIn, 70, bypass, S::fadingOut, 30},
        {"silent, bypass", S::silent, 0, bypass, S::silent, 0},
        {"fading out, bypass", S::fadingOut, 70, bypass, S::fadingOut, 70},
        {"silent, un-bypass", S::silent, 0, unbypass, S::fadingIn, L},
        {"fading out, un-bypass (continues from its gain)", S::fadingOut, 70, unbypass, S::fadingIn, 30},
        {"passing, un-bypass", S::passing, 0, unbypass, S::passing, 0},
        {"fading in, un-bypass", S::fadingIn, 70, unbypass, S::fadingIn, 70},
        {"passing, force", S::passing, 0, force, S::silent, L},
        {"fading out, force", S::fadingOut, 70, force, S::silent, 70},
        {"fading in, force", S::fadingIn, 70, force, S::silent, 70},
        {"silent, force", S::silent, 0, force, S::silent, 0},
        {"fading out, reset", S::fadingOut, 70, release, S::silent, 70},
        {"fading in, reset", S::fadingIn, 70, release, S::passing, 70},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        S bypasser;
        // At 500 Hz the 0.2 s fade is only 100 samples, so the table's positions stay small.
        bypasser.configuration = PlaybackConfiguration (500, 2, 2, 64); // L = round(0.2 x 500) = 100
        bypasser.initialize();
        ASSERT_EQ (bypasser.getFadeLength(), L);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();

        auto process = [&] (int n)
        {
            // clear() above set JUCE's all-zero flag, so setNotClear marks the block as holding
            // samples before each call.
            block.setNotClear();
            bypasser.processInPlace (block, n);
        };
        // After initialize the bypasser is silent.
        ASSERT_EQ (bypasser.getState(), S::silent);
        // Passing is reached by un-bypassing and running 128 samples, more than L; the fading-out
        // set-up then bypasses from there.
        if (c.from == S::passing || c.from == S::fadingOut)
        {
            bypasser.setBypassed (false);
            process (64);
            process (64); // 128 > L: passing
        }
        if (c.from == S::fadingIn)
        {
            bypasser.setBypassed (false);
            process (30);
        }
        if (c.from == S::fadingOut)
        {
            bypasser.setBypassed (true);
            // 30 samples into a fade leave position 70, the samples still to run.
            process (30);
        }
        ASSERT_EQ (bypasser.getState(), c.from);
        ASSERT_EQ (bypasser.getPosition(), c.fromPos);

        switch (c.event)
        {
        case bypass:
            bypasser.setBypassed (true);
            // The state is read after a call with 0 samples, which moves no position; a reversed
            // fade starts at L − 70 = 30, the gain it had reached.
            process (0);
            break;
        case unbypass:
            bypasser.setBypassed (false);
            process (0);
            break;
        case force:
            // forceSilence takes effect without a process call.
            bypasser.forceSilence();
            break;
        case release:
            // releaseResources ends a fade at its target but keeps the position.
            bypasser.releaseResources();
            break;
        }
        EXPECT_EQ (bypasser.getState(), c.to);
        EXPECT_EQ (bypasser.getPosition(), c.toPos);
        // isSilent must be true in the silent state and false in every other one.
        EXPECT_EQ (bypasser.isSilent(), c.to == S::silent);
    }
}

TEST (SilenceCrossFadeBypasser, FadesAreLinearOverAFifthOfASecondOnEveryChannel)
{
    constexpr int L = 9600;
    SilenceCrossFadeBypasser bypasser;
    // A 12000-sample block exceeds the 9600-sample fade, so each call covers a whole fade and some
    // rest after it.
    bypasser.configuration = PlaybackConfiguration (48000, 2, 2, 12000);
    bypasser.initialize();
    juce::AudioBuffer<float> block (2, 12000);

    auto fill = [&]
    {
        for (int i = 0; i < 12000; ++i)
        {
            block.setSample (0, i, 1.0f);
            block.setSample (1, i, -3.0f);
        }
    };

    // From silent, a fade-in starts at gain 0 exactly and passes after L samples.
    bypasser.setBypassed (false);
    fill();
    bypasser.processInPlace (block, 12000);
    // The fade-in gain at sample i is i / L: exactly 0 at the start and 1 from sample 9600 on.
    EXPECT_EQ (block.getSample (0, 0), 0.0f);
    for (int i : {1, 4800, 9599})
    {
        EXPECT_NEAR (block.getSample (0, i), float (i) / L, 1e-6f);
        EXPECT_NEAR (block.getSample (1, i), -3.0f * float (i) / L, 1e-5f);
    }
    EXPECT_EQ (block.getSample (0, 9600), 1.0f);
    EXPECT_EQ (bypasser.getState(), SilenceCrossFadeBypasser::passing);

    // From passing, a fade-out: the first sample untouched, the 9600th at 1/9600, then silence.
    bypasser.setBypassed (true);
    fill();
    bypasser.processInPlace (block, 12000);
    // The fade-out gain is 1 − i / L: 1 at sample 0, 0.5 at 4800 and 1/9600 at 9599, then 0.
    EXPECT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_NEAR (block.getSample (0, 4800), 0.5f, 1e-6f);
    EXPECT_NEAR (block.getSample (0, 9599), 1.0f / L, 1e-6f);
    EXPECT_NEAR (block.getSample (1, 9599), -3.0f / L, 1e-6f);
    for (int i = 9600; i < 12000; ++i)
        ASSERT_EQ (block.getSample (1, i), 0.0f);
    EXPECT_EQ (bypasser.getState(), SilenceCrossFadeBypasser::silent);

    // Silent zeroes everything.
    fill();
    bypasser.processInPlace (block, 12000);
    // getMagnitude over both channels is the largest absolute sample, so 0 means every sample was
    // zeroed.
    EXPECT_EQ (block.getMagnitude (0, 12000), 0.0f);
}

TEST (SingleChannelBypasser, FadesLinearlyWithoutDelayAndCallsItsListenerOncePerSwitch)
{
    SingleChannelBypasser bypasser;
    CountingListener listener;
    bypasser.setListener (&listener);
    bypasser.initialize (PlaybackConfiguration (48000, 2, 2, 480));
    // After reset the bypasser is active at rest.
    bypasser.reset();
    EXPECT_EQ (bypasser.getState(), SingleChannelBypasser::activeAtRest);

    bypasser.setBypassed (true);
    std::vector<float> channel (480);
    int t = 0;
    // The owner runs the steps only while fading; dry input 1, the owner's processing outputs 0.
    do
    {
        // Dry input 1 goes in before the owner's processing writes 0 over the channel.
        std::fill (channel.begin(), channel.end(), 1.0f);
        bypasser.inputSignal (channel.data(), 480);
        std::fill (channel.begin(), channel.end(), 0.0f);
        bypasser.outputSignal (channel.data(), 480);
        // Unlike Bypasser there is no 192-sample wait: sample t gets (t + 1) / 9600 at once,
        // capped at 1.
        for (int i = 0; i < 480; ++i, ++t)
            ASSERT_NEAR (channel[(size_t) i], juce::jmin (1.0f, float (t + 1) / 9600.0f), 1e-4f) << t;
    } while (bypasser.getWetGain().isRunning());

    // 20 blocks of 480 make the 9600-sample fade at 48 kHz.
    EXPECT_EQ (t, 9600);
    // One call for the whole switch, where Bypasser reports the start and the end of a fade as two
    // calls.
    EXPECT_EQ (listener.calls, 1);
}
