/*
 * Tests the process-wide ZolGlobalProcessor: its groups 1..8 and their defaults, and the state
 * chunk an instance writes. That chunk is four magic bytes, then the instance's parameter block,
 * then its group's block. The tests also cover how restoring a chunk moves an instance and fills
 * the named group, and how the solo manager and output gain act across instances. Instances come
 * from ZolAudioProcessor::createInstance, and the global processor is reached through the instance
 * that exists. In the restore test, deleting the only instance and making a new one starts over
 * with groups at their defaults.
 */
#include "DispatchMessages.h"
#include "shell/AudioPluginServer.h"
#include "engine/OutputGain.h"
#include "processor/ZolAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

namespace
{
using ProcessorPtr = std::unique_ptr<ZolAudioProcessor>;

ProcessorPtr makeInstance()
{
    return ProcessorPtr (ZolAudioProcessor::createInstance());
}

juce::MemoryBlock stateOf (ZolAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (ZolAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Dereferences without a check, so callers pass only 1..8; the first test shows that 0 and 9 give
// null.
InstanceGroup& group (int g)
{
    return *ZolGlobalProcessor::getInstance()->getGroup (g);
}

// Reads four bytes at the offset as a little-endian int; the caller keeps offset + 4 within the
// block.
int readInt (const juce::MemoryBlock& block, size_t offset)
{
    return (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

// Counts parameterChanged calls for the single parameter id it watches.
struct CountingListener : ParameterListener
{
    explicit CountingListener (int id) { watch (id); }
    void parameterChanged() override { ++calls; }
    int calls = 0;
};

struct SoloCounter : SoloManager::Listener
{
    void soloModeChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (ZolGlobalProcessor, FreshGroupsHoldTheNineDefaultsAndOnlyValidNumbersNameAGroup)
{
    auto instance = makeInstance();
    auto* global = ZolGlobalProcessor::getInstance();
    ASSERT_NE (global, nullptr);
    EXPECT_EQ (global->getGroup (0), nullptr);
    EXPECT_EQ (global->getGroup (9), nullptr);

    for (int g = 1; g <= 8; ++g)
    {
        auto& set = global->getGroup (g)->getParameters();
        // Each group's set holds 9 parameters.
        EXPECT_EQ (set.getIdentifiers().size(), 9);
        EXPECT_EQ (set.getValue<int> (ZOL::UserInterface::Zoom), 20);
        EXPECT_EQ (set.getValue<juce::String> (ZOL::UserInterface::Size), "-1 -1 1350 800");
        // Skip-if-unchanged is on by default; the restore tests below depend on it.
        EXPECT_TRUE (set.getSaver().getSkipIfUnchanged());

        // Rendered once at once: nothing is left to render until a room or microphone changes.
        auto& pipeline = global->getGroup (g)->getRenderPipeline();
        EXPECT_FALSE (pipeline.getRoomManager().needsRender());
        EXPECT_FALSE (pipeline.getMicrophoneManager().needsRender());
    }
}

TEST (ZolGlobalProcessor, ChunkHoldsMagicInstanceBlockThenItsGroupsBlock)
{
    auto instance = makeInstance();
    instance->getInstanceParameters().setValue (ZOL::PluginInstance::Group, 3, juce::sendNotification);
    group (3).getParameters().setValue (ZOL::Room::SeatingPlan, 4, juce::dontSendNotification);

    const auto chunk = stateOf (*instance);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    // These four bytes are the magic; a chunk whose first byte differs is rejected in
    // ForeignShortAndOutOfRangeChunks.
    EXPECT_EQ (bytes[0], 0x67);
    EXPECT_EQ (bytes[1], 0x20);
    EXPECT_EQ (bytes[2], 0x59);
    EXPECT_EQ (bytes[3], 0x38);
    // Each block starts with an int: 22 for the instance block here, and 9 for the group block
    // below, matching a group's 9 identifiers.
    EXPECT_EQ (readInt (chunk, 4), 22);

    juce::MemoryOutputStream instanceBlock, groupBlock;
    instance->getInstanceParameters().writeValuesToStream (instanceBlock);
    group (3).getParameters().writeValuesToStream (groupBlock);
    // The size leaves no room for lengths or padding: 4 magic bytes, the instance block, then the
    // group block, end to end.
    ASSERT_EQ (chunk.getSize(), 4 + instanceBlock.getDataSize() + groupBlock.getDataSize());
    EXPECT_EQ (readInt (chunk, 4 + instanceBlock.getDataSize()), 9);
    EXPECT_EQ (
        0, memcmp (bytes + 4 + instanceBlock.getDataSize(), groupBlock.getData(), groupBlock.getDataSize()));
}

TEST (ZolGlobalProcessor, RestoredChunkMovesTheInstanceAndFillsTheNamedGroup)
{
    auto source = makeInstance();
    source->getInstanceParameters().setValue (ZOL::PluginInstance::Group, 5, juce::sendNotification);
    source->getInstanceParameters().setValue (ZOL::PluginInstance::Name, "Horns", juce::sendNotification);
    group (5).getParameters().setValue (ZOL::Room::SeatingPlan, 6, juce::dontSendNotification);
    const auto chunk = stateOf (*source);
    source.reset();

    // A fresh server: groups at their defaults.
    auto target = makeInstance();
    // Precondition: group 5 is back at its default 0, so the 6 seen below can only come from the
    // chunk.
    ASSERT_EQ (group (5).getParameters().getValue<int> (ZOL::Room::SeatingPlan), 0);
    restore (*target, chunk);
    EXPECT_EQ (target->getInstanceParameters().getValue<int> (ZOL::PluginInstance::Group), 5);
    EXPECT_EQ (target->getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Name), "Horns");
    EXPECT_EQ (group (5).getParameters().getValue<int> (ZOL::Room::SeatingPlan), 6);
    // Only the group the chunk names receives its block.
    EXPECT_EQ (group (1).getParameters().getValue<int> (ZOL::Room::SeatingPlan), 0);
}

TEST (ZolGlobalProcessor, IdenticalGroupBlocksApplyOnceAndEditsSurviveARepeat)
{
    auto a = makeInstance();
    auto b = makeInstance();
    group (1).getParameters().setValue (ZOL::Room::SeatingPlan, 2, juce::dontSendNotification);
    const auto chunkA = stateOf (*a);
    const auto chunkB = stateOf (*b);

    CountingListener listener (ZOL::Room::SeatingPlan.id);
    group (1).getParameters().addListener (&listener);
    // Group 1 already holds 2, yet the first restore still notifies once. The second chunk's group
    // block is identical to the one just applied, so it is skipped.
    restore (*a, chunkA);
    restore (*b, chunkB);
    EXPECT_EQ (listener.calls, 1) << "the second, identical block is skipped";

    group (1).getParameters().setValue (ZOL::Room::SeatingPlan, 3, juce::dontSendNotification);
    a->getInstanceParameters().setValue (ZOL::PluginInstance::Name, "changed", juce::dontSendNotification);
    // The group block equals the last one applied, so it is skipped and the edit to 3 survives.
    // The instance block is applied again, putting back "Unnamed", the name held when chunkA was
    // taken.
    restore (*a, chunkA);
    EXPECT_EQ (group (1).getParameters().getValue<int> (ZOL::Room::SeatingPlan), 3);
    EXPECT_EQ (a->getInstanceParameters().getValue<juce::String> (ZOL::PluginInstance::Name), "Unnamed");
    group (1).getParameters().getChangeBroadcaster().removeListener (&listener);
}

TEST (ZolGlobalProcessor, ForeignShortAndOutOfRangeChunks)
{
    auto instance = makeInstance();
    auto& set = instance->getInstanceParameters();
    set.setValue (ZOL::PluginInstance::Name, "Keep", juce::dontSendNotification);
    const auto before = stateOf (*instance);

    // A chunk holding only the magic, one with a changed first byte, and below one shorter than
    // the magic: each leaves the state exactly as it was.
    juce::MemoryBlock magicOnly;
    magicOnly.append ("\x67\x20\x59\x38", 4);
    juce::MemoryBlock foreign (before);
    static_cast<char*> (foreign.getData())[0] = 0x68;
    for (const auto* chunk : {&magicOnly, &foreign})
    {
        restore (*instance, *chunk);
        EXPECT_EQ (stateOf (*instance), before);
    }
    instance->setStateInformation (before.getData(), 3);
    EXPECT_EQ (stateOf (*instance), before);

    // A group number no group has is read as group 1 and stored corrected; its block goes to group 1.
    set.setValue (ZOL::PluginInstance::Group, 12, juce::dontSendNotification);
    group (1).getParameters().setValue (ZOL::Room::SeatingPlan, 5, juce::dontSendNotification);
    const auto odd = stateOf (*instance);
    group (1).getParameters().setValue (ZOL::Room::SeatingPlan, 0, juce::dontSendNotification);
    // Turned off for this one restore so that group 1's block is applied whatever was applied
    // before, then turned back on to its default.
    group (1).getParameters().getSaver().setSkipIfUnchanged (false);
    restore (*instance, odd);
    group (1).getParameters().getSaver().setSkipIfUnchanged (true);
    EXPECT_EQ (set.getValue<int> (ZOL::PluginInstance::Group), 1);
    EXPECT_EQ (group (1).getParameters().getValue<int> (ZOL::Room::SeatingPlan), 5);
}

TEST (SoloManager, SoloAcrossInstances)
{
    auto a = makeInstance();
    auto b = makeInstance();
    auto& solo = ZolGlobalProcessor::getInstance()->getSoloManager();
    SoloCounter counter;
    solo.addListener (&counter);

    // Three writes in a row, ending soloed.
    a->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, true, juce::sendNotification);
    a->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, false, juce::sendNotification);
    a->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, true, juce::sendNotification);
    // The manager reads solo state on its timer tick, not at the write.
    EXPECT_FALSE (solo.isSoloActive()) << "seen at the next tick";
    ASSERT_TRUE (dispatchMessagesUntil ([&] { return counter.changes > 0; })) << "the tick comes";
    EXPECT_TRUE (solo.isSoloActive());
    // A second change message from the three writes would have been posted before this point.
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    // The three writes produced a single change notification.
    EXPECT_EQ (counter.changes, 1);

    // The tick that sees b's writes is run by hand; what it posts arrives before a message posted after.
    b->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, true, juce::sendNotification);
    // The tick is run by hand instead of waiting for the timer, so the messages dispatched next
    // include what it posted.
    solo.timerCallback();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_EQ (counter.changes, 1) << "a second soloed instance changes nothing";

    b->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, false, juce::sendNotification);
    solo.timerCallback();
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_TRUE (solo.isSoloActive());
    EXPECT_EQ (counter.changes, 1);

    // Deletion updates isSoloActive at once, but the change notification still arrives as a
    // message.
    a.reset(); // deleting the only soloed instance ends solo at once
    EXPECT_FALSE (solo.isSoloActive());
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return counter.changes == 2; }));
    ASSERT_TRUE (dispatchMessagesPostedSoFar());
    EXPECT_EQ (counter.changes, 2);
    solo.removeListener (&counter);
}

TEST (ZolGlobalProcessor, OutputGainFollowsTheGroupGainAndProcessWideSolo)
{
    auto a = makeInstance();
    auto b = makeInstance();
    auto* global = ZolGlobalProcessor::getInstance();

    // Group 3 is quieter by 6 dB; an out-of-range group number reads as group 1.
    a->getInstanceParameters().setValue (ZOL::PluginInstance::Group, 3, juce::sendNotification);
    // 42 names no group, so b reads as group 1.
    b->getInstanceParameters().setValue (ZOL::PluginInstance::Group, 42, juce::sendNotification);
    group (3).getParameters().setValue (ZOL::Global::OutputGain, -6.0, juce::sendNotification);
    b->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, true, juce::sendNotification);

    // The gain stages are built directly on each instance's parameters and the global processor,
    // outside any processBlock.
    OutputGain gainA (a->getInstanceParameters(), global), gainB (b->getInstanceParameters(), global);

    // Reinitialises the stage (48 kHz, 2 in, 2 out, 512-sample blocks) and pushes 30 blocks of
    // ones through it. That is 15360 samples, or 320 ms, past the ramp, so the last sample is the
    // settled gain.
    const auto settledGain = [] (OutputGain& stage)
    {
        stage.configuration = PlaybackConfiguration (48000, 2, 2, 512);
        stage.initialize();
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 30; ++block) // longer than the 200 ms ramp
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, 512);
            stage.applyGain (buffer, 512);
        }
        return buffer.getSample (0, 511);
    };

    // The solo manager's tick, then its change message silences a.
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return settledGain (gainA) < 1.0e-6f; }));
    // At a 0 dB group gain the stage still applies 4.5 dB: 10^(4.5/20) ≈ 1.679.
    const float makeUp = std::pow (10.0f, 4.5f / 20.0f);
    EXPECT_NEAR (settledGain (gainB), makeUp, 1.0e-4f) << "soloed, in group 1 at 0 dB";
    EXPECT_NEAR (settledGain (gainA), 0.0f, 1.0e-6f) << "silent while another instance is soloed";

    b->getInstanceParameters().setValue (ZOL::PluginInstance::Solo, false, juce::sendNotification);
    // Group 3 at −6 dB gives 1.679 × 10^(−6/20) ≈ 1.679 × 0.501 ≈ 0.841.
    const float groupThree = makeUp * std::pow (10.0f, -6.0f / 20.0f);
    EXPECT_TRUE (
        dispatchMessagesUntil ([&] { return std::abs (settledGain (gainA) - groupThree) < 1.0e-4f; }));
    EXPECT_NEAR (settledGain (gainA), groupThree, 1.0e-4f);
}
