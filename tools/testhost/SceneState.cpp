/*
 * Builds room-simulator values in the plug-in's stored form and puts values into a running
 * instance by editing its saved state and restoring it. applyValues is the route the others use:
 * read the host state, split the plug-in's chunk, replace values, join, restore. settleTransparent
 * then waits for a transparent instance's output to reach the make-up gain and flushes its delay.
 * writeTransparentLv2State turns a transparent instance's LV2 state into a standalone Turtle file
 * for jalv.
 */
#include "DispatchMessages.h"
#include "SceneState.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
constexpr float makeUpGain = 1.678804f;
constexpr int soundSourceMagic = 0x1ba4f296;
} // namespace

// Layout: magic, a zero byte, the position with a fixed (0, 1, 0) vector, a count of 1, then three
// zeros, the direction and the directivity.
juce::var singleSource (float x, float y, float z, float dx, float dy, float dz, float directivity)
{
    juce::MemoryOutputStream out;
    out.writeInt (soundSourceMagic);
    out.writeByte (0);
    for (float f : {x, y, z, 0.0f, 1.0f, 0.0f})
        out.writeFloat (f);
    out.writeInt (1);
    for (float f : {0.0f, 0.0f, 0.0f, dx, dy, dz, directivity})
        out.writeFloat (f);
    return juce::var (out.getMemoryBlock());
}

bool applyValues (juce::AudioPluginInstance& instance, const Block& instanceValues, const Block& groupValues)
{
    const auto hostState = getState (instance);
    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    // No restore happens when the chunk cannot be split or cannot be put back.
    if (!splitChunk (pluginChunk (hostState), instanceBlock, groupBlock, rest))
        return false;
    for (const auto& v : instanceValues)
        setBlockValue (instanceBlock, v.first, v.second);
    for (const auto& v : groupValues)
        setBlockValue (groupBlock, v.first, v.second);
    const auto edited = withPluginChunk (hostState, joinChunk (instanceBlock, groupBlock, rest));
    if (edited.isEmpty())
        return false;
    instance.setStateInformation (edited.getData(), (int) edited.getSize());
    return true;
}

bool makeRoomTransparent (juce::AudioPluginInstance& instance)
{
    return applyValues (instance, transparentRoomValues());
}

bool settleTransparent (juce::AudioPluginInstance& instance, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    int steadyBlocks = 0;
    // The frames come from the plug-in's message thread.
    const bool settled = dispatchMessagesUntil (
        [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, blockSize);
            instance.processBlock (block, midi);
            // An exact comparison: ones in give the make-up gain out once the frame is in; any
            // other block resets the count, so three must come in a row.
            const bool steady = block.getSample (0, blockSize - 1) == makeUpGain
                                && block.getSample (1, blockSize - 1) == makeUpGain;
            steadyBlocks = steady ? steadyBlocks + 1 : 0;
            return steadyBlocks >= 3;
        });

    // Silence long enough to clear the 192-sample delay plus two blocks; at 256 samples that is
    // 704, so three blocks.
    for (int done = 0; done < 192 + 2 * blockSize; done += blockSize)
    {
        block.clear();
        instance.processBlock (block, midi);
    }
    return settled;
}
} // namespace testhost

namespace testhost
{
int writeTransparentLv2State (const Options& options)
{
    Host host;
    const auto found = host.find ("LV2", options);
    // Returns 1 on every failure, 0 on success, like an exit code.
    if (found.isEmpty())
        return 1;
    auto instance = host.create (*found[0], 48000.0, 256);
    if (instance == nullptr || !makeRoomTransparent (*instance))
        return 1;

    // JUCE's LV2 host saves Turtle about the plug-in's state URI; jalv reads a preset-like file
    // whose subject is the file itself.
    const auto state = getState (*instance);
    auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()), (int) state.getSize());
    const juce::File folder (options.jalvStateFolder);
    folder.createDirectory();
    const auto file = folder.getChildFile ("state.ttl");
    // The subject becomes the file itself; the prefixes are added before the text.
    text = text.replaceFirstOccurrenceOf ("<" + options.lv2Uri + "/savedState>", "<>");
    const juce::String prefixes = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                  "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n";
    return file.replaceWithText (prefixes + text) ? 0 : 1;
}
} // namespace testhost
