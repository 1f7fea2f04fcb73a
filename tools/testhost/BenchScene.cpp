/*
 * Builds the binary scene entries that a benchmark puts into an instance's saved chunk, and checks
 * a saved state for them. applyTo splits the host state's plug-in chunk into instance and group
 * blocks, apply writes the entries, and the joined chunk goes back into the host state. isHeldBy
 * splits the state the same way and reads some of the entries back. The byte writers depend on
 * MemoryOutputStream writing integers and floats little-endian, and isHeldBy's fixed offsets
 * assume that order.
 */
#include "BenchScene.h"

namespace testhost
{
namespace
{
// Byte layouts of the stored scene values, written out here as a host that edits saved projects would.
constexpr int sourceArrayMagic = 0x1ba4f296;
constexpr int microphoneArrayMagic = 0x4D694172;
constexpr int deccaTreeTechnique = 1;

// Layout is the magic int, one zero byte, six floats for position and facing, the source count,
// then seven floats per source. The count therefore sits at byte 4 + 1 + 24 = 29, which is where
// isHeldBy reads it.
juce::var sourceArray (float x, float y, int numSources)
{
    juce::MemoryOutputStream out;
    out.writeInt (sourceArrayMagic);
    out.writeByte (0);
    for (float f : {x, y, 1.5f, 0.0f, -1.0f, 0.0f}) // position, facing the microphones
        out.writeFloat (f);
    out.writeInt (numSources);
    for (int i = 0; i < numSources; ++i)
    {
        // Spreads the sources evenly over -0.75..0.75: two sources sit at -0.75 and 0.75, three at
        // -0.75, 0 and 0.75. A single source sits at 0, which also avoids dividing by zero.
        const float offset = numSources == 1 ? 0.0f : -0.75f + 1.5f * (float) i / (float) (numSources - 1);
        for (float f : {offset, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.25f})
            out.writeFloat (f);
    }
    return juce::var (out.getMemoryBlock());
}

// The technique number follows the magic at byte 4, where isHeldBy checks it. Each capsule then
// takes seven floats and an int tag.
juce::var deccaTreeArray()
{
    constexpr float d = 0.70710677f;
    struct Capsule
    {
        float x, y, dx, dy;
        int tag;
    };
    const Capsule capsules[] = {{-1.0f, 0.0f, -d, d, 1}, {0.0f, 1.2f, 0.0f, 1.0f, 3}, {1.0f, 0.0f, d, d, 2}};

    juce::MemoryOutputStream out;
    out.writeInt (microphoneArrayMagic);
    out.writeInt (deccaTreeTechnique);
    for (float f : {0.0f, -3.0f, 2.5f, 0.0f, 1.0f, 0.0f})
        out.writeFloat (f);
    out.writeInt ((int) std::size (capsules));
    for (const auto& c : capsules)
    {
        for (float f : {c.x, c.y, 0.0f, c.dx, c.dy, 0.0f, 0.0f}) // omnidirectional
            out.writeFloat (f);
        out.writeInt (c.tag);
    }
    return juce::var (out.getMemoryBlock());
}

juce::var mixerChannel (float gainDb, float pan)
{
    juce::MemoryOutputStream out;
    out.writeFloat (gainDb);
    out.writeFloat (pan);
    out.writeByte (0);
    out.writeByte (0);
    return juce::var (out.getMemoryBlock());
}

juce::var deccaTreeMixer()
{
    juce::Array<juce::var> channels{mixerChannel (0.0f, 0.0f), mixerChannel (-6.0f, 0.5f),
                                    mixerChannel (0.0f, 1.0f)};
    return juce::var (channels);
}
} // namespace

BenchScene BenchScene::typical()
{
    return {};
}

BenchScene BenchScene::worst()
{
    BenchScene scene;
    scene.roomCode = fourCC ("Chur");
    scene.deccaTree = true;
    scene.numSources = 2;
    scene.removeTransients = true;
    return scene;
}

void BenchScene::apply (Block& instanceBlock, Block& groupBlock) const
{
    setBlockValue (instanceBlock, fourCC ("ZGrp"), group);
    setBlockValue (instanceBlock, fourCC ("ReTr"), removeTransients);
    setBlockValue (instanceBlock, fourCC ("SSSe"), sourceArray (x, y, numSources));
    setBlockValue (groupBlock, fourCC ("RoID"), roomCode);
    // Without the Decca Tree, the group's microphone and mixer entries stay as the chunk had them.
    if (deccaTree)
    {
        setBlockValue (groupBlock, fourCC ("MiSe"), deccaTreeArray());
        setBlockValue (groupBlock, fourCC ("MMPa"), deccaTreeMixer());
    }
}

juce::MemoryBlock BenchScene::applyTo (const juce::MemoryBlock& hostState) const
{
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    // The empty result tells the caller that no chunk could be split; nothing is written then.
    if (!splitChunk (pluginChunk (hostState), instanceBlock, groupBlock, rest))
        return {};
    apply (instanceBlock, groupBlock);
    return withPluginChunk (hostState, joinChunk (instanceBlock, groupBlock, rest));
}
bool BenchScene::isHeldBy (const juce::MemoryBlock& hostState) const
{
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (!splitChunk (pluginChunk (hostState), instanceBlock, groupBlock, rest))
        return false;
    auto valueOf = [] (const Block& block, const char* code) { return blockValue (block, fourCC (code)); };
    // Counts and technique numbers are stored little-endian at fixed offsets of their blocks.
    auto intAt = [] (const juce::var& value, size_t offset)
    {
        const auto* block = value.getBinaryData();
        if (block == nullptr || block->getSize() < offset + 4)
            return -1;
        return (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block->getData()) + offset);
    };
    // A missing or too-short value gives -1 from intAt, so the comparison fails instead of reading
    // past the block.
    const bool sources = intAt (valueOf (instanceBlock, "SSSe"), 29) == numSources;
    const bool microphones = !deccaTree || intAt (valueOf (groupBlock, "MiSe"), 4) == deccaTreeTechnique;
    return (int) valueOf (groupBlock, "RoID") == roomCode && (int) valueOf (instanceBlock, "ZGrp") == group
           && (bool) valueOf (instanceBlock, "ReTr") == removeTransients && sources && microphones;
}
} // namespace testhost
