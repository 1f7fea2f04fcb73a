#pragma once

#include "PluginChunk.h"

namespace testhost
{
/** What a benchmark or real-time check sets up in an instance through its saved state: a room, the
    microphone array, the instance's sources and where they stand. */
struct BenchScene
{
    int roomCode = fourCC ("CoHA");
    /** Off: the group keeps the microphone array it has (the default one in a new group). */
    bool deccaTree = false;
    int numSources = 1;
    bool removeTransients = false;
    int group = 1;
    /** The sources' reference point on the stage, metres. */
    float x = 0.0f, y = 3.0f;

    /** Concert Hall A, default microphones, one source. */
    static BenchScene typical();
    /** Church, Decca Tree, two sources, transients removed. */
    static BenchScene worst();

    /** Writes the scene into the two blocks of a chunk. */
    void apply (Block& instanceBlock, Block& groupBlock) const;

    /** The host state with the scene written into the plug-in's chunk; empty when no chunk was found. */
    juce::MemoryBlock applyTo (const juce::MemoryBlock& hostState) const;

    /** Whether an instance's saved state holds the scene's room, group, transient switch, source count
        and (when chosen) the Decca Tree: that the instance took the scene. */
    bool isHeldBy (const juce::MemoryBlock& hostState) const;
};
} // namespace testhost
