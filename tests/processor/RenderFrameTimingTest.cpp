// What an instance renders right after it is prepared, restored or moved to another group, with no
// message-thread tick run in between unless a test runs one by hand, in the order it chooses.
#include "DispatchMessages.h"
#include "engine/TransparentRoomSimulator.h"
#include "engine/ZolAudioSignalPath.h"
#include "shell/AudioPluginServer.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolChurch.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/techniques/DeccaTree.h"

#include <gtest/gtest.h>

namespace
{
struct Instance
{
    Instance() : processor (ZolAudioProcessor::createInstance()) {}

    ZolAudioSignalPath& chain()
    {
        return dynamic_cast<ZolAudioSignalPath&> (*processor->getSignalPath().getSignalPath());
    }
    RoomSimulator& roomSimulator() { return chain().getRoomSimulator(); }
    PluginParameters& parameters() { return processor->getInstanceParameters(); }
    const SoundSourceRenderBuffer* frame() { return roomSimulator().getFrameManager().getCurrentFrame(); }

    /** An impulse on both inputs at sample 0: the loudest left output sample of the first block. */
    float firstBlockPeak (int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        return buffer.getMagnitude (0, 0, blockSize);
    }

    std::unique_ptr<ZolAudioProcessor> processor;
};

PluginParameters& groupSet (int group)
{
    return ZolGlobalProcessor::getInstance()->getGroup (group)->getParameters();
}

void chooseChurch (int group)
{
    groupSet (group).setValue (ZOL::Room::RoomID, ZolChurch().getID(), juce::sendNotification);
}

/** What the group's timers do in one period: the room's and the microphones' parameter ticks, then the
    render. */
void runGroupTick (int group)
{
    auto& pipeline = ZolGlobalProcessor::getInstance()->getGroup (group)->getRenderPipeline();
    pipeline.getRoomManager().timerCallback();
    pipeline.getMicrophoneManager().timerCallback();
    pipeline.renderNextFrame();
}

int roomOf (const SoundSourceRenderBuffer* frame)
{
    return frame != nullptr && frame->room != nullptr ? frame->room->getID() : 0;
}
} // namespace

TEST (RenderFrameTiming, AGroupChangeBuildsFromTheNewGroupsSceneWhateverTheTickOrder)
{
    for (const bool builderFirst : {true, false})
    {
        SCOPED_TRACE (builderFirst ? "frame build before the parameter tick" : "parameter tick first");
        Instance instance;
        instance.processor->prepareToPlay (48000.0, 256);
        installRoomSimulatorFrame (instance.roomSimulator());
        chooseChurch (3);
        runGroupTick (3);
        ASSERT_NE (instance.frame(), nullptr);
        ASSERT_EQ (instance.frame()->group, 1);

        auto& builder = instance.roomSimulator().getSoundSourceManager();
        instance.parameters().setValue (ZOL::PluginInstance::Group, 3, juce::sendNotification);
        if (builderFirst)
        {
            builder.newFrame.store (1);
            builder.RoomSetupRenderListener::timerCallback();
            builder.AsyncParameterListener::timerCallback();
        }
        else
        {
            builder.AsyncParameterListener::timerCallback();
            builder.RoomSetupRenderListener::timerCallback();
        }
        // A structural change waits for silence: without audio running, the third tick forces it.
        for (int tick = 0; tick < 3; ++tick)
            instance.roomSimulator().getFrameManager().timerCallback();

        ASSERT_NE (instance.frame(), nullptr);
        EXPECT_EQ (instance.frame()->group, 3);
        EXPECT_EQ (roomOf (instance.frame()), ZolChurch().getID());
    }
}

TEST (RenderFrameTiming, SoundsFromTheFirstBlockAfterPreparationRestoreAndReinitialisation)
{
    Instance source;
    source.parameters().setValue (ZOL::PluginInstance::Group, 3, juce::sendNotification);
    chooseChurch (3);
    juce::MemoryBlock state;
    source.processor->getStateInformation (state);

    Instance instance;
    instance.processor->prepareToPlay (48000.0, 256);
    // The nearest capsule hears the source without delay: the direct arrival follows the latency, within
    // the first block.
    EXPECT_GT (instance.firstBlockPeak (256), 0.05f) << "prepared";

    instance.processor->setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_NE (instance.frame(), nullptr);
    EXPECT_EQ (instance.frame()->group, 3);
    EXPECT_EQ (roomOf (instance.frame()), ZolChurch().getID());

    instance.processor->releaseResources();
    instance.processor->prepareToPlay (96000.0, 512);
    EXPECT_GT (instance.firstBlockPeak (512), 0.05f) << "re-initialised at 96 kHz";
    EXPECT_EQ (roomOf (instance.frame()), ZolChurch().getID());
}

TEST (RenderFrameTiming, ARestoredRoutingSurvivesAFrameBuiltBeforeTheGroupRenderedItsArray)
{
    ASSERT_EQ (AudioPluginServer::getInstance(), nullptr);
    RoomSimulatorRouting routing;
    juce::MemoryBlock state;
    {
        Instance saved;
        MicrophoneArray decca;
        DeccaTree::instance.setup (decca);
        MicrophoneMixerParameters mixer;
        DeccaTree::instance.setupMixer (mixer);
        const int group = saved.parameters().getValue<int> (ZOL::PluginInstance::Group);
        mixer.writeToPluginParameters (groupSet (group), juce::sendNotification);
        groupSet (group).setValue (ZOL::Microphone::Setup, decca.toVar(), juce::sendNotification);

        routing.numInputChannels = 2;
        routing.microphoneLevels.addArray ({RoutingLevels{0.7f, 0.1f}, {0.2f, 0.9f}, {0.4f, 0.3f}});
        routing.sourceLevels.add ({1.0f, 1.0f});
        routing.updateActiveRoutings();
        saved.parameters().setValue (ZOL::RoomSimulator::Routing, routing.toVar(), juce::sendNotification);
        saved.processor->getStateInformation (state);
    }
    ASSERT_EQ (AudioPluginServer::getInstance(), nullptr) << "the next instance starts a fresh server";

    Instance restored;
    restored.processor->prepareToPlay (48000.0, 256);
    restored.processor->setStateInformation (state.getData(), (int) state.getSize());

    // The builder's tick before the group's: the group's array is still the default one then.
    auto& builder = restored.roomSimulator().getSoundSourceManager();
    builder.newFrame.store (1);
    builder.RoomSetupRenderListener::timerCallback();
    const int group = restored.parameters().getValue<int> (ZOL::PluginInstance::Group);
    runGroupTick (group);
    builder.AsyncParameterListener::timerCallback();
    builder.RoomSetupRenderListener::timerCallback();

    RoomSimulatorRouting stored;
    stored.loadFromVar (restored.parameters().getValue<juce::var> (ZOL::RoomSimulator::Routing));
    EXPECT_EQ (stored.microphoneLevels, routing.microphoneLevels);
    ASSERT_NE (restored.frame(), nullptr);
    EXPECT_EQ (restored.frame()->routing.microphoneLevels, routing.microphoneLevels);
}

TEST (RenderFrameTiming, ARestoredSoloSilencesTheOtherInstancesFromTheNextBlock)
{
    Instance soloed, other;
    for (auto* i : {&soloed, &other})
        i->processor->prepareToPlay (48000.0, 256);
    soloed.parameters().setValue (ZOL::PluginInstance::Solo, true, juce::dontSendNotification);
    juce::MemoryBlock state;
    soloed.processor->getStateInformation (state);
    soloed.parameters().setValue (ZOL::PluginInstance::Solo, false, juce::dontSendNotification);

    soloed.processor->setStateInformation (state.getData(), (int) state.getSize());
    other.firstBlockPeak (256);
    EXPECT_EQ (other.chain().getOutputGain().getGainRamp().target, 0.0f);
    EXPECT_GT (soloed.chain().getOutputGain().getGainRamp().target, 0.0f);
}

TEST (RenderFrameTiming, ABlockLongerThanPreparedSoundsOnceTheBackgroundInitialisationEnds)
{
    Instance instance;
    instance.processor->prepareToPlay (48000.0, 256);
    instance.firstBlockPeak (256);
    // The re-initialisation hands the new frame over itself. A tick of the frame manager's own timer,
    // which the wait below may run, would take it first and fade the instance out before the change, as
    // for any instance that has been heard: the timer stays off here.
    instance.roomSimulator().getFrameManager().stopTimer();

    // Too long for the chain: passed through dry, the chain re-initialised on its own thread, which
    // then needs the message thread for the new frame.
    instance.firstBlockPeak (1024);
    auto& thread = instance.processor->getSignalPath().getInitializationThread();
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return !thread.isThreadRunning(); }));

    ASSERT_NE (instance.frame(), nullptr);
    EXPECT_GT (instance.firstBlockPeak (1024), 0.05f);
}
