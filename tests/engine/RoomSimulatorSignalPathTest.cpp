/*
 * Checks two self-contained parts of the signal path: calculateGains, which splits a dry/wet
 * setting between the direct signal and the early reflections, and the input router, which turns a
 * frame's active routings into one input per routing entry. The router is configured, initialized
 * and given the frame's render setup, in that order, before routeInput runs.
 */
#include "engine/RoomSimulatorInputRouter.h"
#include "engine/RoomSimulatorSignalPath.h"
#include "engine/SoundSourceRenderBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (RoomSimulatorSignalPath, DryWetMovesGainBetweenDirectSignalAndEarlyReflections)
{
    // -3 dB as a linear gain, about 0.708.
    const double l = std::pow (10.0, -3.0 / 20.0); // both levels at -3 dB
    struct Case
    {
        double dryWet;
        double direct, early;
    };
    // +50 halves the direct gain and raises the early gain by 1.5 dB, and +100 silences the direct
    // side and adds 3 dB to the early one. Negative settings do the same with the sides swapped,
    // and ±250 is expected to match ±100.
    const Case cases[] = {
        {0.0, l, l},
        {50.0, 0.5 * l, l * std::pow (10.0, 1.5 / 20.0)},
        {-50.0, l, 0.5 * l * std::pow (10.0, 1.5 / 20.0)},
        {100.0, 0.0, l * std::pow (10.0, 3.0 / 20.0)},
        {-100.0, l, 0.0},
        {250.0, 0.0, l * std::pow (10.0, 3.0 / 20.0)}, // out of range: held at the end, never negative
        {-250.0, l, 0.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dryWet);
        // Both outputs start at -1, so a call that left either one untouched would fail.
        float d = -1.0f, e = -1.0f;
        RoomSimulatorSignalPath::calculateGains (-3.0, -3.0, c.dryWet, d, e);
        EXPECT_NEAR (d, c.direct, 1e-6);
        EXPECT_NEAR (e, c.early, 1e-6);
    }

    float d = -1.0f, e = -1.0f;
    RoomSimulatorSignalPath::calculateGains (-100.0, -120.0, 0.0, d, e);
    EXPECT_EQ (d, 0.0f);
    EXPECT_EQ (e, 0.0f);
}

TEST (RoomSimulatorInputRouter, PureSidesReadTheInputItselfOthersAMix)
{
    SoundSourceRenderBuffer frame;
    frame.routing.activeRoutings.add ({0, 0, 1.0f, 0.0f});
    frame.routing.activeRoutings.add ({0, 1, 0.5f, 0.5f});
    frame.routing.activeRoutings.add ({1, 2, 0.0f, 1.0f});
    frame.routing.activeRoutings.add ({1, 3, 0.25f, 0.0f});
    for (int i = 0; i < 4; ++i)
        frame.renderSets.push_back (std::make_unique<ReflectionRenderSet>());

    RoomSimulatorInputRouter router;
    router.configuration = PlaybackConfiguration (48000, 2, 2, 32);
    router.initialize();
    router.initializeRenderSetup (frame);

    juce::AudioBuffer<float> in (2, 32);
    // Channel 0 counts up and channel 1 counts down from 100, so an equal mix of the two is the
    // constant 50.
    for (int i = 0; i < 32; ++i)
    {
        in.setSample (0, i, (float) i);
        in.setSample (1, i, 100.0f - (float) i);
    }
    router.routeInput (in, 32);

    // Weights of (1, 0) and (0, 1) are expected to give back the input channel's own pointer
    // rather than a mixed copy.
    EXPECT_EQ (router.getRoomInput (0), in.getReadPointer (0));
    EXPECT_EQ (router.getRoomInput (2), in.getReadPointer (1));
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_FLOAT_EQ (router.getRoomInput (1)[i], 50.0f);
        EXPECT_FLOAT_EQ (router.getRoomInput (3)[i], 0.25f * (float) i);
    }
    EXPECT_EQ (router.getMicrophoneIndex (3), 3);
    EXPECT_EQ (router.getRoomInput (4), nullptr);
}
