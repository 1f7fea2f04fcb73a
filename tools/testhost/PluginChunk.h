#pragma once

#include <juce_core/juce_core.h>

namespace testhost
{
constexpr int stateMagic = 0x38592067;

/** The plug-in's own chunk inside a host's saved state: JUCE's hosts keep it in base-64 form, VST3 in
    the component element of an XML document, LV2 in a quoted string of the saved state. */
juce::MemoryBlock pluginChunk (const juce::MemoryBlock& hostState);

/** The host state with the plug-in's chunk replaced; empty when no chunk was found. */
juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk);

/** One parameter block as (identifier, value) pairs in stored order. */
using Block = std::vector<std::pair<int, juce::var>>;

/** Replaces the value stored under id, or appends it when the block has none. */
void setBlockValue (Block& block, int id, const juce::var& value);
/** The value stored under id; void when the block has none. */
juce::var blockValue (const Block& block, int id);

/** Splits a chunk into the magic number's instance block and group block; `rest` keeps what follows. */
bool splitChunk (const juce::MemoryBlock& chunk, Block& instanceBlock, Block& groupBlock,
                 juce::MemoryBlock& rest);
juce::MemoryBlock joinChunk (const Block& instanceBlock, const Block& groupBlock,
                             const juce::MemoryBlock& rest);

int fourCC (const char* code);

/** Stored values of the room simulator, written in the plug-in's own byte layouts. */
juce::var roomSimulatorSetup (bool directOn, bool directPositioned, bool earlyReflectionsOn);
juce::var airAbsorption (double amount, bool off);

/** The instance values under which the room simulator is the input delayed by the latency: the direct
    signal unpositioned at 0 dB, no early reflections, air absorption off. */
Block transparentRoomValues();
} // namespace testhost
