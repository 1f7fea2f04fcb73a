/*
 * Checks one plug-in instance's whole signal path at 48 kHz with the room simulator made
 * transparent, so each output sample can be predicted as the input delayed by 192 samples times
 * the gain in force. Chain builds the parameters, then the path, then the installed room-simulator
 * frame, in that order. It drives parameter changes by running the 100 ms timers by hand, and it
 * renders input in blocks through process. The tests cover bypass, mute, prelisten and output
 * gain, the fades between settings, output metering and the left/right input offset.
 */
#include "FakeGroupEnvironment.h"
#include "TransparentRoomSimulator.h"
#include "engine/ZolAudioSignalPath.h"
#include "framework/LevelListener.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

namespace
{
// One ready-to-run signal path with its own parameter set and group scenes; each test case builds
// a fresh one, so no setting or fade carries over between cases.
struct Chain
{
    Chain (int inputs, int blockSize)
    {
        ZOL::setupDefaultParameters();
        // The instance-level parameters the path reads must exist before the path is constructed,
        // as must the room simulator's parameters registered by makeRoomSimulatorTransparent.
        for (auto* d :
             {&ZOL::PluginInstance::Bypass, &ZOL::PluginInstance::Solo, &ZOL::PluginInstance::Mute,
              &ZOL::PluginInstance::OutputGain, &ZOL::PluginInstance::Group, &ZOL::InputOffset::Prelisten})
            parameters.registerParameter (*d);
        makeRoomSimulatorTransparent (parameters);
        path = std::make_unique<ZolAudioSignalPath> (parameters, &groups);
        // Two outputs always; inputs is 1 or 2 in these tests, and blockSize is the largest block
        // render will pass.
        path->configuration = PlaybackConfiguration (48000, inputs, 2, blockSize);
        path->initialize();
        // Needs initialize first, since the room simulator it installs a frame into is set up by
        // it.
        installRoomSimulatorFrame (path->getRoomSimulator());
        path->releaseResources(); // ends the room simulator's fade-in at once
    }

    /** Writes a value and lets the 100 ms timers of the chain and its output gain run. */
    void set (const Parameter& p, const juce::var& v)
    {
        // With sendNotification the value is stored at once, but the chain and its output gain
        // only take it up on their timers, which the next two calls run.
        parameters.setValue (p, v, juce::sendNotification);
        path->timerCallback();
        path->getOutputGain().timerCallback();
    }

    /** Runs the signal through in place in blocks; returns both output channels. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize)
    {
        // Output keeps both channels for the whole input length; block is reused for every slice
        // and processed in place.
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::AudioBuffer<float> block (2, blockSize);
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            // The last slice may be shorter, e.g. 3000 samples in blocks of 128 end with a slice
            // of 56.
            const int n = juce::jmin (blockSize, input.getNumSamples() - start);
            block.copyFrom (0, 0, input, 0, start, n);
            // A mono host fills channel 1 with anything; the chain must overwrite it.
            if (input.getNumChannels() > 1)
                block.copyFrom (1, 0, input, 1, start, n);
            else
                juce::FloatVectorOperations::fill (block.getWritePointer (1), 0.25f, n);
            // In place: input and output are the same buffer, and only the first n samples are
            // meaningful.
            path->process (block, block, n);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }
        return output;
    }

    // The groups' scenes, which the room simulator needs to place anything.
    FakeGroupEnvironment groups;
    // No owner and the default slots; the tests only use this set through the Chain.
    PluginParameters parameters{nullptr, PluginParameters::defaultSlots};
    std::unique_ptr<ZolAudioSignalPath> path;
};

// Uniform noise in [-0.5, 0.5) per channel; the same seed gives the same buffer, so each case is
// reproducible.
juce::AudioBuffer<float> noise (int channels, int numSamples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, random.nextFloat() - 0.5f);
    return b;
}
} // namespace

TEST (ZolAudioSignalPath, OutputIsTheConvertedInputDelayed192TimesTheGainThatApplies)
{
    // The factor these tests expect at 0 dB when not bypassed; bypass gives exactly 1, so the
    // factor is applied only inside the bypass.
    const float makeUp = 1.678804f;
    const float minus6 = (float) std::pow (10.0, -6.0 / 20.0) * makeUp;
    struct Case
    {
        const char* name;
        int inputs, blockSize;
        bool bypass, prelisten, mute;
        double levelDb;
        float expectedGain;
    };
    // Block sizes 7 and 1 check that slicing into odd blocks leaves the 192-sample delay intact.
    // The bypassed cases show that bypass overrides mute, the -6 dB level and prelisten alike.
    const Case cases[] = {
        {"stereo, 0 dB", 2, 128, false, false, false, 0.0, makeUp},
        {"mono, -6 dB", 1, 64, false, false, false, -6.0, minus6},
        {"stereo, prelisten, -6 dB", 2, 7, false, true, false, -6.0, minus6},
        {"stereo, muted", 2, 128, false, false, true, 0.0, 0.0f},
        {"stereo, bypassed ignores gain and mute", 2, 1, true, false, true, -6.0, 1.0f},
        {"mono, bypassed", 1, 100, true, true, false, -6.0, 1.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chain chain (c.inputs, c.blockSize);
        chain.set (ZOL::PluginInstance::Bypass, c.bypass);
        chain.set (ZOL::InputOffset::Prelisten, c.prelisten);
        chain.set (ZOL::PluginInstance::Mute, c.mute);
        chain.set (ZOL::PluginInstance::OutputGain, c.levelDb);
        // Ends the fades the four settings started, so the output below is the settled gain from
        // the first sample.
        chain.path->releaseResources(); // at rest

        const auto input = noise (c.inputs, 3000, 7);
        const auto output = chain.render (input, c.blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // A mono input reaches both output channels from channel 0; before sample 192 only
                // zeros may come out.
                const float expected =
                    i >= 192 ? input.getSample (c.inputs == 1 ? 0 : ch, i - 192) * c.expectedGain : 0.0f;
                ASSERT_NEAR (output.getSample (ch, i), expected, 1e-6f)
                    << "channel " << ch << " sample " << i;
            }
    }
}

TEST (ZolAudioSignalPath, BypassAndGainChangesFadeWithoutSteps)
{
    // A constant input: every output step between neighbouring samples comes from a fade and must stay
    // within the fade's slope (linear over 9600 samples at 48 kHz).
    const float makeUp = 1.678804f;
    struct Case
    {
        const char* name;
        const Parameter* parameter;
        juce::var value;
        float before, after;
    };
    // Prelisten keeps the gain, so its allowed step shrinks to the 1e-5 rounding margin and any
    // audible jump fails.
    const Case cases[] = {
        {"instance bypass on", &ZOL::PluginInstance::Bypass, true, makeUp, 1.0f},
        {"output level to -20 dB", &ZOL::PluginInstance::OutputGain, -20.0, makeUp,
         (float) std::pow (10.0, -1.0) * makeUp},
        {"mute", &ZOL::PluginInstance::Mute, true, makeUp, 0.0f},
        {"prelisten on", &ZOL::InputOffset::Prelisten, true, makeUp, makeUp},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chain chain (2, 256);
        juce::AudioBuffer<float> ones (2, 256 * 4);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, ones.getNumSamples());
        // 1024 settled samples give the level before the change, taken from the last sample.
        auto output = chain.render (ones, 256);
        ASSERT_NEAR (output.getSample (0, output.getNumSamples() - 1), c.before, 1e-6f);

        chain.set (*c.parameter, c.value);
        // 50 blocks of 256 are 12800 samples, more than the 9600-sample fade, so the last sample
        // must have reached the new level.
        juce::AudioBuffer<float> longOnes (2, 256 * 50);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (longOnes.getWritePointer (ch), 1.0f, longOnes.getNumSamples());
        output = chain.render (longOnes, 256);

        // For mute, 1.5 × 1.678804 / 9600 ≈ 0.000262, plus 1e-5; the factor 1.5 leaves room for
        // the fade's step not being exactly linear.
        const float allowedStep =
            1.5f * std::abs (c.before - c.after) / 9600.0f + 1e-5f; // rounding at the ramp end
        // Starts from the level before the change, so a jump at the very first sample is caught as
        // well.
        float previous = c.before;
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_LE (std::abs (output.getSample (0, i) - previous), allowedStep) << "sample " << i;
            // Both channels get the same input and must get the same fade.
            ASSERT_EQ (output.getSample (0, i), output.getSample (1, i));
            previous = output.getSample (0, i);
        }
        EXPECT_NEAR (previous, c.after, 1e-5f);
    }
}

TEST (ZolAudioSignalPath, PublishesOutputPeaksOnlyWhileMetered)
{
    // A listener on the output level meter; connecting it is what makes the path measure.
    struct Meter : LevelListener
    {
        Meter() : LevelListener (ZOL::Metering::OutputLevel) {}
        void levelChanged() override {}
    };

    Chain chain (2, 128);
    juce::AudioBuffer<float> input (2, 128 * 4);
    input.clear();
    input.setSample (0, 10, -0.5f);
    input.setSample (1, 20, 0.25f);

    chain.render (input, 128);
    // The peaks at samples 10 and 20 did reach the output, yet the level stays 0 because no meter
    // is connected.
    EXPECT_EQ (chain.path->getOutputLevel().getLevel (0), 0.0f); // nobody meters: nothing measured

    Meter meter;
    chain.parameters.getMeteringManager().connectListener (&meter);
    // Restarts the path so the delay line is empty and the peaks below come from this block alone.
    chain.path->releaseResources();
    input.clear();
    input.setSample (0, 10, -0.5f);
    input.setSample (1, 20, 0.25f);
    // 256 samples, because with the 192-sample delay the peaks at 10 and 20 come out at 202 and
    // 212, beyond a block of 128.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 10, -0.5f);
    block.setSample (1, 20, 0.25f);
    chain.path->process (block, block, 256);
    // The peak is the absolute value times the 0 dB factor: |-0.5| × 1.678804.
    EXPECT_FLOAT_EQ (chain.path->getOutputLevel().getLevel (0), 0.5f * 1.678804f);
    EXPECT_FLOAT_EQ (chain.path->getOutputLevel().getLevel (1), 0.25f * 1.678804f);
    chain.parameters.getMeteringManager().disconnectListener (&meter);
}

TEST (ZolAudioSignalPath, InputOffsetCorrectsTheInputInsideTheInstanceBypass)
{
    const float makeUp = 1.678804f;
    const float leftGain = (float) std::pow (10.0, -6.0 / 20.0);
    struct Case
    {
        const char* name;
        bool instanceBypass, offsetBypass;
        float gains[2];
        int delays[2];
    };
    // +6 dB: the left channel is the louder one; -1 ms: the right one is early by 48 samples.
    const Case cases[] = {
        {"corrected", false, false, {leftGain * makeUp, makeUp}, {192, 192 + 48}},
        {"offset bypassed", false, true, {makeUp, makeUp}, {192, 192}},
        {"instance bypassed", true, false, {1.0f, 1.0f}, {192, 192}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chain chain (2, 128);
        // These offset parameters are not registered by Chain, so each case adds them to its own
        // set.
        for (auto* d :
             {&ZOL::InputOffset::GainOffsetLR, &ZOL::InputOffset::DelayOffsetLR, &ZOL::InputOffset::Bypass})
            chain.parameters.registerParameter (*d);
        // Written without notification, so nothing reacts until initialize reads them.
        chain.parameters.setValue (ZOL::InputOffset::GainOffsetLR, 6.0, juce::dontSendNotification);
        chain.parameters.setValue (ZOL::InputOffset::DelayOffsetLR, -1.0, juce::dontSendNotification);
        chain.parameters.setValue (ZOL::InputOffset::Bypass, c.offsetBypass, juce::dontSendNotification);
        // Set with its timers, so the path's bypass state is in force before initialize.
        chain.set (ZOL::PluginInstance::Bypass, c.instanceBypass);
        chain.path->initialize();                                   // takes the offsets at once
        installRoomSimulatorFrame (chain.path->getRoomSimulator()); // a re-initialised one rebuilds first
        chain.path->releaseResources();

        const auto input = noise (2, 3000, 3);
        const auto output = chain.render (input, 128);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Per channel: left is attenuated by 6 dB at the plain delay; right is delayed 48
                // more samples (1 ms at 48 kHz) at the plain gain.
                const int d = c.delays[ch];
                const float expected = i >= d ? input.getSample (ch, i - d) * c.gains[ch] : 0.0f;
                ASSERT_NEAR (output.getSample (ch, i), expected, 1e-6f)
                    << "channel " << ch << " sample " << i;
            }
    }
}
