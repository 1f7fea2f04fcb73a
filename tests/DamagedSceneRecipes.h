#pragma once

// Damaged project chunks written byte by byte, as a hand-edited or corrupted project reaches the
// plug-in, each beside the same scene undamaged whose loudness it must not exceed. Only juce_core and
// the plug-in's stored layouts as bytes: the unit tests and the test host build them alike.
//
// A chunk is the magic number, the instance block and the group block; a block is an int32 count, then
// per value an int32 four-character identifier and the value in juce::var's stream form. Values the
// chunk leaves out keep a new instance's.
#include <juce_core/juce_core.h>

#include <cmath>
#include <utility>
#include <vector>

namespace DamagedSceneRecipes
{
constexpr juce::int32 stateMagic = 0x38592067;
constexpr juce::int32 soundSourceMagic = 0x1ba4f296;
constexpr juce::int32 microphoneArrayMagic = 0x4D694172; // "rAiM"

inline int code (const char (&c)[5])
{
    return (int) (((juce::uint32) (juce::uint8) c[0] << 24) | ((juce::uint32) (juce::uint8) c[1] << 16)
                  | ((juce::uint32) (juce::uint8) c[2] << 8) | (juce::uint32) (juce::uint8) c[3]);
}

using Values = std::vector<std::pair<int, juce::var>>;

inline juce::MemoryBlock chunk (const Values& instance, const Values& group)
{
    juce::MemoryOutputStream out;
    out.writeInt (stateMagic);
    for (const auto* block : {&instance, &group})
    {
        out.writeInt ((int) block->size());
        for (const auto& [id, value] : *block)
        {
            out.writeInt (id);
            value.writeToStream (out);
        }
    }
    return out.getMemoryBlock();
}

struct Triple
{
    float x, y, z;
};

/** 'SSSe': n sources spread 10 m across the stage, 4 m deep, facing the microphones. */
inline juce::var sources (int n)
{
    juce::MemoryOutputStream out;
    out.writeInt (soundSourceMagic);
    out.writeByte (0);
    for (float f : {0.0f, 4.0f, 1.5f, 0.0f, 1.0f, 0.0f})
        out.writeFloat (f);
    out.writeInt (n);
    for (int i = 0; i < n; ++i)
        for (float f : {n > 1 ? -5.0f + 10.0f * (float) i / (float) (n - 1) : 0.0f, 0.0f, 0.0f, 0.0f, -1.0f,
                        0.0f, 0.25f})
            out.writeFloat (f);
    return juce::var (out.getMemoryBlock());
}

/** 'MiSe': n omnidirectional capsules spread 4 m across, 3 m before the stage, left and right in turn. */
inline juce::var capsules (int n)
{
    juce::MemoryOutputStream out;
    out.writeInt (microphoneArrayMagic);
    out.writeInt (5);
    for (float f : {0.0f, -3.0f, 2.5f, 0.0f, 1.0f, 0.0f})
        out.writeFloat (f);
    out.writeInt (n);
    for (int i = 0; i < n; ++i)
    {
        for (float f :
             {n > 1 ? -2.0f + 4.0f * (float) i / (float) (n - 1) : 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
            out.writeFloat (f);
        out.writeInt (1 + i % 2);
    }
    return juce::var (out.getMemoryBlock());
}

/** 'MiSe': a Decca tree of cardioids (its three capsules left, centre, right) whose axes are the given
    ones, the outer two mirrored in x, under an array axis. */
inline juce::var deccaWithAxes (Triple axis, Triple arrayAxis)
{
    juce::MemoryOutputStream out;
    out.writeInt (microphoneArrayMagic);
    out.writeInt (1);
    for (float f : {0.0f, -3.0f, 2.5f, arrayAxis.x, arrayAxis.y, arrayAxis.z})
        out.writeFloat (f);
    out.writeInt (3);
    const Triple offsets[] = {{-1.0f, 0.0f, 0.0f}, {0.0f, 1.2f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    for (int i = 0; i < 3; ++i)
    {
        const float mirror = i == 0 ? -1.0f : 1.0f;
        for (float f : {offsets[i].x, offsets[i].y, offsets[i].z, mirror * axis.x, axis.y, axis.z, 0.5f})
            out.writeFloat (f);
        out.writeInt (i == 0 ? 1 : (i == 1 ? 3 : 2));
    }
    return juce::var (out.getMemoryBlock());
}

/** 'RSRo': numInputChannels, then n microphone levels and n source levels, all of 1. */
inline juce::var routingLevels (int n)
{
    juce::MemoryOutputStream out;
    out.writeInt (2);
    for (int list = 0; list < 2; ++list)
    {
        out.writeInt (n);
        for (int i = 0; i < 2 * n; ++i)
            out.writeFloat (1.0f);
    }
    return juce::var (out.getMemoryBlock());
}

struct Recipe
{
    const char* name;
    const char* what;
    juce::MemoryBlock damaged, undamaged;
};

/** The damaged states hosts were seen to crash, hang or run out of memory on, or that played far louder
    than their scene. The editor's size is not heard: its twin is the state without it. */
inline std::vector<Recipe> all()
{
    const auto ssse = code ("SSSe"), mise = code ("MiSe"), rsro = code ("RSRo"), uisz = code ("UiSz");
    const float unit = (float) (1.0 / std::sqrt (3.0)), half = (float) std::sqrt (0.5);
    std::vector<Recipe> recipes;
    for (const auto& [name, size] :
         {std::pair<const char*, const char*>{"editor-size-23400", "-1 -1 23400 23400"},
          std::pair<const char*, const char*>{"editor-size-int-max", "-1 -1 2147483647 2147483647"}})
        recipes.push_back ({name, "an editor size no window can have",
                            chunk ({}, {{uisz, juce::String (size)}}), chunk ({}, {})});
    struct Scene
    {
        const char* name;
        int sources, capsules;
    };
    for (const auto& [name, n, m] : {Scene{"scene-64x56", 64, 56}, Scene{"scene-103x90", 103, 90},
                                     Scene{"scene-160x140", 160, 140}, Scene{"scene-192x168", 192, 168}})
        recipes.push_back ({name, "sources and capsules beyond the scene's limits, a routing for every pair",
                            chunk ({{ssse, sources (n)}}, {{mise, capsules (m)}}),
                            chunk ({{ssse, sources (2)}}, {{mise, capsules (3)}})});
    recipes.push_back ({"routing-16384-levels", "an instance block of only 16384 x 16384 routing levels",
                        chunk ({{rsro, routingLevels (16384)}}, {}), chunk ({}, {})});
    recipes.push_back ({"capsule-axes-1e4", "capsule axes of (+-1e4, 1e4, 1e4)",
                        chunk ({}, {{mise, deccaWithAxes ({1.0e4f, 1.0e4f, 1.0e4f}, {0.0f, 1.0f, 0.0f})}}),
                        chunk ({}, {{mise, deccaWithAxes ({unit, unit, unit}, {0.0f, 1.0f, 0.0f})}})});
    recipes.push_back (
        {"array-axis-1e4", "capsule axes of (+-1e4, 1e4, 1e4) under an array axis of (1e4, 1e4)",
         chunk ({}, {{mise, deccaWithAxes ({1.0e4f, 1.0e4f, 1.0e4f}, {1.0e4f, 1.0e4f, 0.0f})}}),
         chunk ({}, {{mise, deccaWithAxes ({unit, unit, unit}, {half, half, 0.0f})}})});
    return recipes;
}
} // namespace DamagedSceneRecipes
