/*
 * Checks that a MicrophoneMixer reads its channel settings from the group its frame names, through
 * the environment it was given, and falls back to the defaults once that environment is destroyed.
 */
#include "FakeGroupEnvironment.h"
#include "engine/MicrophoneMixer.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "shell/AudioPluginServer.h"
#include "scene/MicrophoneMixerParameters.h"

#include <gtest/gtest.h>

#include <memory>

TEST (GroupEnvironment, AStageReadsTheGroupsItIsGivenAndNoneOnceTheyAreGone)
{
    auto environment = std::make_unique<FakeGroupEnvironment>();
    ASSERT_EQ (AudioPluginServer::getInstance(), nullptr); // no processor behind the groups

    MicrophoneMixerParameters settings;
    // One channel at −6 dB and pan 0.25, written into group 2 only, so reading these values back
    // shows the mixer chose that group.
    settings.channels.add ({-6.0f, 0.25f, false, false, false});
    settings.updateAnySoloed();
    settings.writeToPluginParameters (environment->group (2).getParameters(), juce::sendNotification);

    juce::CriticalSection setupLock;
    MicrophoneMixer mixer (setupLock, environment.get());
    SoundSourceRenderBuffer frame;
    // One microphone level entry in the routing gives the mixer one microphone.
    frame.routing.microphoneLevels.add ({1.0f, 1.0f});
    frame.group = 2;
    mixer.initializeRenderSetup (frame);
    ASSERT_EQ (mixer.getNumMicrophones(), 1);
    EXPECT_EQ (mixer.getGroupNumber(), 2);
    EXPECT_EQ (mixer.getChannel (0).parameters.gainDb, -6.0f);
    EXPECT_EQ (mixer.getChannel (0).parameters.pan, 0.25f);

    // The last instance's stages outlive the groups: they then read the defaults and touch nothing.
    environment.reset();
    mixer.handleParameterChange();
    EXPECT_EQ (mixer.getChannel (0).parameters.gainDb, MixerChannelParameters::Default.gainDb);
    EXPECT_EQ (mixer.getChannel (0).parameters.pan, MixerChannelParameters::Default.pan);
}
