/*
 * Tests the microphone mixer in two ways: first the static gain law for one channel's level, pan,
 * solo and mute, then a live mixer fed from the fixture's groups. writeMixer stores a whole set of
 * channel settings in a group's parameters. frameWithMicrophones builds a render frame with a
 * given microphone count and group. The mixer takes up both through initializeRenderSetup or
 * handleParameterChange, and the test calls releaseResources after each setup before it mixes or
 * reads targets.
 */
#include "RoomSimulatorFixture.h"

#include "engine/MicrophoneMixer.h"
#include "engine/SoundSourceRenderBuffer.h"

#include <cmath>

namespace
{
// Every expected gain carries this +3 dB factor of about 1.413, so a centred channel at 0 dB comes
// out at sqrt(0.5) × 1.413 ≈ 0.999 on each side.
const double plus3dB = std::pow (10.0, 3.0 / 20.0);

// Each microphone gets levels {1, 1}, so only the mixer's own channel gains shape the mix.
SoundSourceRenderBuffer frameWithMicrophones (int count, int group = 1)
{
    SoundSourceRenderBuffer f;
    for (int m = 0; m < count; ++m)
        f.routing.microphoneLevels.add ({1.0f, 1.0f});
    f.group = group;
    return f;
}

void writeMixer (int group, std::vector<MixerChannelParameters> channels)
{
    MicrophoneMixerParameters m;
    for (auto& c : channels)
        m.channels.add (c);
    // Refreshes the any-soloed state from the channels' solo flags before they are stored. With
    // that state set and its own solo off, a channel is silent, as the "another channel soloed"
    // case shows.
    m.updateAnySoloed();
    m.writeToPluginParameters (RoomSimulatorFixture::group (group).getParameters(), juce::sendNotification);
}
} // namespace

TEST (MicrophoneMixerGains, PanLawLevelSoloAndMute)
{
    struct Case
    {
        const char* what;
        MixerChannelParameters p;
        double left, right;
    };
    // The pan follows a constant-power law: left is sqrt(1 − pan) and right is sqrt(pan), times
    // the level and plus3dB. For example, pan 0.75 gives sqrt(0.25) and sqrt(0.75). A level of
    // -100 dB counts as silence, and mute wins over solo.
    const Case cases[] = {
        {"centred at 0 dB",
         {0.0f, 0.5f, false, false, false},
         std::sqrt (0.5) * plus3dB,
         std::sqrt (0.5) * plus3dB},
        {"hard left", {0.0f, 0.0f, false, false, false}, plus3dB, 0.0},
        {"hard right at -6 dB",
         {-6.0f, 1.0f, false, false, false},
         0.0,
         std::pow (10.0, -6.0 / 20.0) * plus3dB},
        {"a quarter right",
         {0.0f, 0.75f, false, false, false},
         std::sqrt (0.25) * plus3dB,
         std::sqrt (0.75) * plus3dB},
        {"-100 dB is silence", {-100.0f, 0.5f, false, false, false}, 0.0, 0.0},
        {"another channel soloed", {0.0f, 0.5f, false, false, true}, 0.0, 0.0},
        {"this channel soloed",
         {0.0f, 0.5f, true, false, true},
         std::sqrt (0.5) * plus3dB,
         std::sqrt (0.5) * plus3dB},
        {"soloed but muted", {0.0f, 0.5f, true, true, true}, 0.0, 0.0},
        {"muted", {0.0f, 0.0f, false, true, false}, 0.0, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starting at -1 means an output the call never wrote fails the check instead of passing
        // as 0.
        float left = -1.0f, right = -1.0f;
        MicrophoneMixer::calculateGains (c.p, left, right);
        EXPECT_NEAR (left, c.left, 2e-6);
        EXPECT_NEAR (right, c.right, 2e-6);
    }
}

TEST_F (RoomSimulatorFixture, MixerFollowsTheGroupsSettingsWithRampsAndTheFramesMicrophoneCount)
{
    juce::CriticalSection setupLock;
    MicrophoneMixer mixer (setupLock, &environment);
    mixer.configuration = PlaybackConfiguration (sampleRate, 2, 2, blockSize);
    mixer.initialize();

    writeMixer (1, {{0.0f, 0.0f, false, false, false}, {0.0f, 1.0f, false, false, false}});
    mixer.initializeRenderSetup (frameWithMicrophones (2));
    mixer.releaseResources();
    // The microphone count follows the frame. Each microphone gets a buffer of at least one block.
    ASSERT_EQ (mixer.getNumMicrophones(), 2);
    EXPECT_GE (mixer.getMicrophoneBuffers().getNumSamples(), blockSize);

    // Microphone 0 carries 1.0, microphone 1 carries 0.5: left and right sides hear one each.
    auto mixBlock = [&]
    {
        juce::AudioBuffer<float> out (2, blockSize);
        out.clear();
        mixer.clearMicrophoneBuffers();
        juce::FloatVectorOperations::fill (mixer.getBufferForWriting (0), 1.0f, blockSize);
        juce::FloatVectorOperations::fill (mixer.getBufferForWriting (1), 0.5f, blockSize);
        mixer.mixInto (out, blockSize);
        return out;
    };
    auto first = mixBlock();
    // Microphone 0 is panned hard left and microphone 1 hard right, so each side carries one
    // microphone times plus3dB.
    EXPECT_NEAR (first.getSample (0, 0), plus3dB, 1e-5);
    EXPECT_NEAR (first.getSample (1, 0), 0.5 * plus3dB, 1e-5);

    // Microphone 0 to -6 dB: a linear ramp over 200 ms, samples of later blocks included.
    writeMixer (1, {{-6.0f, 0.0f, false, false, false}, {0.0f, 1.0f, false, false, false}});
    mixer.handleParameterChange();
    // 200 ms in samples, for example 9600 at 48 kHz.
    const int ramp = juce::roundToInt (0.2 * sampleRate);
    const double target = std::pow (10.0, -6.0 / 20.0) * plus3dB;
    std::vector<float> left;
    while ((int) left.size() < ramp + blockSize)
    {
        auto b = mixBlock();
        left.insert (left.end(), b.getReadPointer (0), b.getReadPointer (0) + blockSize);
    }
    // Sample k of the ramp has already moved (k + 1) / ramp of the way, so index ramp / 2 - 1 lies
    // exactly half-way.
    EXPECT_NEAR (left[(size_t) ramp / 2 - 1], (plus3dB + target) / 2.0, 1e-3);
    EXPECT_NEAR (left[(size_t) ramp * 3 / 4 - 1], target + (plus3dB - target) / 4.0, 1e-3);
    EXPECT_NEAR (left[(size_t) ramp - 1], target, 1e-6);
    EXPECT_NEAR (left.back(), target, 1e-6);

    // Solo on microphone 1 silences microphone 0 at the end of the ramp.
    writeMixer (1, {{0.0f, 0.0f, false, false, false}, {0.0f, 1.0f, true, false, false}});
    mixer.handleParameterChange();
    mixer.releaseResources();
    auto soloed = mixBlock();
    // The solo flag is written to microphone 1 only. After the group is written again, microphone
    // 0 reaches zero at sample 10 of the first block.
    EXPECT_EQ (soloed.getSample (0, 10), 0.0f);
    EXPECT_NEAR (soloed.getSample (1, 10), 0.5 * plus3dB, 1e-5);

    // A third microphone arrives with a structural frame and gets the default centre; a move to group 4
    // reads that group's settings.
    mixer.initializeRenderSetup (frameWithMicrophones (3));
    EXPECT_EQ (mixer.getNumMicrophones(), 3);
    writeMixer (4, {{-100.0f, 0.0f, false, false, false}});
    mixer.initializeRenderSetup (frameWithMicrophones (3, 4));
    mixer.releaseResources();
    EXPECT_EQ (mixer.getGroupNumber(), 4);
    // Group 4 stores -100 dB for microphone 0, so its target is silence. Microphone 2 has no
    // stored channel and keeps the centred default.
    EXPECT_EQ (mixer.getChannel (0).left.target, 0.0f);
    EXPECT_NEAR (mixer.getChannel (2).left.target, std::sqrt (0.5) * plus3dB, 1e-6);
}
