#include "scene/RoomSimulatorRouting.h"

#include "scene/ByteBlockReader.h"
#include "scene/SceneLimits.h"

namespace
{
constexpr size_t levelsBlockSize = 8;
// +60 dB: far beyond any routing the program writes, small enough that products of two stay finite.
constexpr float maxLevel = 1000.0f;

float readLevel (ByteBlockReader& in)
{
    return juce::jlimit (-maxLevel, maxLevel, in.readFloat (0.0f));
}

void writeLevels (juce::MemoryOutputStream& out, const juce::Array<RoutingLevels>& levels)
{
    out.writeInt (levels.size());
    for (const auto& l : levels)
    {
        out.writeFloat (l.left);
        out.writeFloat (l.right);
    }
}

/** False when the stored count is beyond maxCount: the block is damaged. */
bool readLevels (ByteBlockReader& in, juce::Array<RoutingLevels>& levels, int maxCount)
{
    const int n = in.readCountUpTo (levelsBlockSize, maxCount);
    levels.clearQuick();
    if (n < 0)
        return false;
    levels.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        RoutingLevels l;
        l.left = readLevel (in);
        l.right = readLevel (in);
        levels.add (l);
    }
    return true;
}
} // namespace

void RoomSimulatorRouting::updateActiveRoutings()
{
    activeRoutings.clearQuick();
    for (int s = 0; s < sourceLevels.size(); ++s)
    {
        const auto& source = sourceLevels.getReference (s);
        for (int m = 0; m < microphoneLevels.size(); ++m)
        {
            const auto& mic = microphoneLevels.getReference (m);
            const float left = source.left * mic.left;
            const float right = source.right * mic.right;
            if (left != 0.0f || right != 0.0f)
                activeRoutings.add ({s, m, left, right});
        }
    }
}

juce::var RoomSimulatorRouting::toVar() const
{
    juce::MemoryOutputStream out;
    out.writeInt (numInputChannels);
    writeLevels (out, microphoneLevels);
    writeLevels (out, sourceLevels);
    return juce::var (out.getMemoryBlock());
}

void RoomSimulatorRouting::loadFromVar (const juce::var& value)
{
    if (!ByteBlockReader::isByteBlock (value))
    {
        *this = {};
        return;
    }

    ByteBlockReader in (value);
    in.readInt32(); // numInputChannels keeps its value: the reader's own input decides it
    // Both lists are held to the scene's limits before updateActiveRoutings multiplies them.
    if (!readLevels (in, microphoneLevels, SceneLimits::maxMicrophoneLevels)
        || !readLevels (in, sourceLevels, SceneLimits::maxSourceLevels))
    {
        *this = {};
        return;
    }
    updateActiveRoutings();
}
