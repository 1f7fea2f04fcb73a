/*
 * Tests OutputGain, which multiplies both channels by a single gain built from the instance level,
 * a fixed 4.5 dB make-up, the level of its group, mute and solo. FakeEnvironment supplies eight
 * group parameter sets and a solo flag whose change message is sent synchronously. Instance
 * registers the instance parameters, builds and prepares an OutputGain on them, and measures the
 * gain by running blocks of ones through it. Each test writes parameters, then calls timerCallback
 * so the stage picks them up, and then either reads every ramp sample or asks for the settled
 * gain.
 */
#include "VarText.h"
#include "engine/OutputGain.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
/** Stands in for the process-wide processor: a solo flag and eight group sets. */
struct FakeEnvironment : GroupEnvironment
{
    FakeEnvironment()
    {
        // Each group set holds only the group output gain that OutputGain reads.
        for (int g = 0; g < 8; ++g)
            groups.add (new PluginParameters (nullptr, PluginParameters::defaultSlots))
                ->registerParameter (ZOL::Global::OutputGain);
    }
    bool isSoloActive() const override { return soloActive; }
    juce::ChangeBroadcaster& getSoloBroadcaster() override { return solo; }
    void bringSoloModeUpToDate() override {}
    PluginParameters* getGroupParameters (int g) override
    {
        // Groups are numbered 1 to 8 and map to indices 0 to 7. Group 0 or group 9 gives nullptr.
        return juce::isPositiveAndBelow (g - 1, 8) ? groups[g - 1] : nullptr;
    }

    void setSoloActive (bool active)
    {
        // The flag is set before the broadcast, so a listener that calls isSoloActive during the
        // synchronous message already sees the new value.
        soloActive = active;
        solo.sendSynchronousChangeMessage();
    }

    bool soloActive = false;
    juce::ChangeBroadcaster solo;
    juce::OwnedArray<PluginParameters> groups;
};

struct Instance
{
    explicit Instance (FakeEnvironment& env)
    {
        // These four parameters must be registered before the OutputGain is built on this set.
        for (auto* d : {&ZOL::PluginInstance::OutputGain, &ZOL::PluginInstance::Mute,
                        &ZOL::PluginInstance::Solo, &ZOL::PluginInstance::Group})
            parameters.registerParameter (*d);
        gain = std::make_unique<OutputGain> (parameters, &env);
        gain->configuration = PlaybackConfiguration (rate, 2, 2, blockSize);
        gain->initialize();
        gain->releaseResources();
    }

    void set (const Parameter& p, const juce::var& v) { parameters.setValue (p, v, juce::sendNotification); }

    /** The gains of the next numSamples samples, as applied to a block of ones. */
    std::vector<float> run (int numSamples)
    {
        std::vector<float> out;
        juce::AudioBuffer<float> block (2, blockSize);
        // numSamples is rounded up to whole blocks, for example 10080 samples is 21 blocks of 480.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, blockSize);
            gain->applyGain (block, blockSize);
            for (int i = 0; i < blockSize; ++i)
            {
                // Both channels must always get the same gain.
                EXPECT_EQ (block.getSample (0, i), block.getSample (1, i));
                out.push_back (block.getSample (0, i));
            }
        }
        return out;
    }

    // Returns the last sample of one block after releaseResources. The tests compare this value
    // with the target directly instead of running out the 200 ms ramp.
    float settledGain()
    {
        gain->releaseResources();
        return run (blockSize).back();
    }

    // 480 samples is 10 ms at 48 kHz, and 20 blocks make one 200 ms ramp.
    static constexpr int rate = 48000, blockSize = 480;
    PluginParameters parameters{nullptr, PluginParameters::defaultSlots};
    std::unique_ptr<OutputGain> gain;
};

double dbToGain (double db)
{
    return std::pow (10.0, db / 20.0);
}
} // namespace

class OutputGainTest : public testing::Test
{
protected:
    // The ZOL parameter descriptors must be set up before Instance and FakeEnvironment register
    // them.
    void SetUp() override { ZOL::setupDefaultParameters(); }
};

TEST_F (OutputGainTest, CombinesInstanceLevelMakeUpGroupLevelMuteAndSolo)
{
    struct Case
    {
        double instanceDb, groupDb;
        bool mute, ownSolo, soloMode;
        double expected;
    };
    // Every audible case includes the 4.5 dB make-up. For example, 6 dB of instance level plus 3
    // dB of group level gives 9 + 4.5 = 13.5 dB.
    const double makeUp = dbToGain (4.5);
    // -100 dB on either level silences the output, while -99 dB still passes. When solo mode is
    // on, only an instance that is soloed itself and not muted is heard.
    const Case cases[] = {
        {0.0, 0.0, false, false, false, makeUp},
        {-6.0, 0.0, false, false, false, dbToGain (-6.0) * makeUp},
        {0.0, -12.0, false, false, false, dbToGain (-12.0) * makeUp},
        {6.0, 3.0, false, true, false, dbToGain (9.0) * makeUp},
        {-100.0, 6.0, false, false, false, 0.0},
        {0.0, -100.0, false, false, false, 0.0},
        {-99.0, 0.0, false, false, false, dbToGain (-99.0) * makeUp},
        {0.0, 0.0, true, false, false, 0.0},
        {0.0, 0.0, true, true, true, 0.0},
        {0.0, 0.0, false, false, true, 0.0},
        {-3.0, -3.0, false, true, true, dbToGain (-6.0) * makeUp},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.instanceDb << " dB, group " << c.groupDb << " dB, mute "
                                         << c.mute << ", solo " << c.ownSolo << ", solo mode " << c.soloMode);
        FakeEnvironment env;
        Instance instance (env);
        instance.set (ZOL::PluginInstance::OutputGain, c.instanceDb);
        instance.set (ZOL::PluginInstance::Mute, c.mute);
        instance.set (ZOL::PluginInstance::Solo, c.ownSolo);
        env.groups[0]->setValue (ZOL::Global::OutputGain, c.groupDb, juce::sendNotification);
        env.setSoloActive (c.soloMode);
        instance.gain->timerCallback();
        // The tolerance is relative, and the 1e-12 lets the silent cases compare with exactly 0.
        EXPECT_NEAR (instance.settledGain(), c.expected, 1e-6 * c.expected + 1e-12);
    }
}

TEST_F (OutputGainTest, DamagedGroupLevelIsReadFiniteWithinItsRange)
{
    // Before the group's level was read within its range, 1000 dB (or any level above about 770 dB,
    // or +Inf) made the gain infinite and every sample Inf or NaN.
    struct Case
    {
        juce::var stored;
        double expectedDb; // below -100: silence
    };
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {1000.0, 12.0},
        {1.0e300, 12.0},
        {juce::var ("1000"), 12.0},
        {infinity, 0.0},
        {-infinity, 0.0},
        {std::numeric_limits<double>::quiet_NaN(), 0.0},
        {juce::var ("1e999"), 0.0},
        {-1000.0, -200.0},
        {12.0, 12.0},
        {-6.0, -6.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (varText (c.stored));
        FakeEnvironment env;
        Instance instance (env);
        env.groups[0]->setValue (ZOL::Global::OutputGain, c.stored, juce::sendNotification);
        instance.gain->timerCallback();
        const float settled = instance.settledGain();
        ASSERT_TRUE (std::isfinite (settled));
        // The make-up is added on top of the clamped level, so 1000 dB ends at 12 + 4.5 = 16.5 dB.
        const double expected = c.expectedDb < -100.0 ? 0.0 : dbToGain (c.expectedDb + 4.5);
        EXPECT_NEAR (settled, expected, 1e-6 * expected);
    }
}

TEST_F (OutputGainTest, ChangesRampLinearlyOverAFifthOfASecondFromTheValueReached)
{
    FakeEnvironment env;
    Instance instance (env);
    const float full = (float) dbToGain (4.5);
    ASSERT_NEAR (instance.settledGain(), full, 1e-6f);

    // Two writes within one timer period make one ramp, to the last value.
    instance.set (ZOL::PluginInstance::OutputGain, -20.0);
    instance.set (ZOL::PluginInstance::Mute, true);
    instance.gain->timerCallback();
    // Mute and -20 dB arrive together, and one 9600-sample ramp runs to 0. Sample i has covered (i
    // + 1) / 9600 of it, and the extra block checks that the gain stays at 0.
    auto gains = instance.run (9600 + 480);
    for (int i = 0; i < 9600; ++i)
        ASSERT_NEAR (gains[(size_t) i], full * (1.0f - float (i + 1) / 9600.0f), 5e-5f) << i;
    EXPECT_EQ (gains.back(), 0.0f);

    instance.set (ZOL::PluginInstance::Mute, false);
    instance.gain->timerCallback();
    gains = instance.run (4800);
    const float target = (float) dbToGain (-20.0 + 4.5);
    // Unmuting ramps towards -20 + 4.5 dB. After 4800 of the 9600 samples, the gain is half of
    // that target.
    EXPECT_NEAR (gains[4799], 0.5f * target, 1e-5f);

    // A change half-way starts a new 200 ms ramp from the value reached.
    instance.set (ZOL::PluginInstance::OutputGain, 0.0);
    instance.gain->timerCallback();
    gains = instance.run (9600);
    // The new ramp starts from the half-way value, so its first sample has moved one 9600th of the
    // way to full.
    EXPECT_NEAR (gains[0], 0.5f * target + (full - 0.5f * target) / 9600.0f, 1e-5f);
    EXPECT_NEAR (gains[9599], full, 1e-5f);
}

TEST_F (OutputGainTest, SoloSilencesOtherInstancesAndMuteSilencesASoloedOne)
{
    FakeEnvironment env;
    Instance a (env), b (env);
    const float full = (float) dbToGain (4.5);

    struct Step
    {
        bool soloA, soloB, muteA;
        float expectedA, expectedB;
    };
    const Step steps[] = {
        {false, false, false, full, full}, {true, false, false, full, 0.0f},
        {true, true, false, full, full},   {false, true, false, 0.0f, full},
        {true, true, true, 0.0f, full},    {false, false, false, full, full},
    };
    for (const auto& s : steps)
    {
        a.set (ZOL::PluginInstance::Solo, s.soloA);
        b.set (ZOL::PluginInstance::Solo, s.soloB);
        a.set (ZOL::PluginInstance::Mute, s.muteA);
        env.setSoloActive (s.soloA || s.soloB); // the solo manager's change message reaches both
        a.gain->timerCallback();
        b.gain->timerCallback();

        // Each fades over 200 ms to its new gain.
        const auto gainsA = a.run (9600);
        const auto gainsB = b.run (9600);
        // Exact equality holds because after 9600 samples each ramp has fully reached its target.
        EXPECT_EQ (gainsA.back(), s.expectedA);
        EXPECT_EQ (gainsB.back(), s.expectedB);
    }
}

TEST_F (OutputGainTest, FollowsTheInstanceGroup)
{
    FakeEnvironment env;
    Instance instance (env);
    env.groups[0]->setValue (ZOL::Global::OutputGain, -6.0, juce::sendNotification);
    env.groups[2]->setValue (ZOL::Global::OutputGain, -12.0, juce::sendNotification);
    instance.gain->timerCallback();
    EXPECT_NEAR (instance.settledGain(), dbToGain (-6.0 + 4.5), 1e-6);

    // Switching the group parameter makes the stage read group 3 after the next timerCallback.
    instance.set (ZOL::PluginInstance::Group, 3);
    instance.gain->timerCallback();
    EXPECT_EQ (instance.gain->getGroupNumber(), 3);
    EXPECT_NEAR (instance.settledGain(), dbToGain (-12.0 + 4.5), 1e-6);

    // Group 1 no longer reaches it; group 3 does.
    env.groups[0]->setValue (ZOL::Global::OutputGain, 0.0, juce::sendNotification);
    instance.gain->timerCallback();
    EXPECT_NEAR (instance.settledGain(), dbToGain (-12.0 + 4.5), 1e-6);
    // After the switch, the stage no longer listens to the broadcaster of group 1.
    EXPECT_EQ (env.groups[0]->getChangeBroadcaster().getNumListeners(), 0);
    env.groups[2]->setValue (ZOL::Global::OutputGain, 0.0, juce::sendNotification);
    instance.gain->timerCallback();
    EXPECT_NEAR (instance.settledGain(), dbToGain (4.5), 1e-6);
}
