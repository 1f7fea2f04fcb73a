#pragma once

/** The largest scene a stored block may describe. Every count read from saved bytes is held to these
    before anything is allocated or multiplied; a block beyond one is damaged and read as its reader's
    fallback. The editor and the techniques make at most two sources, three capsules (so three mixer
    channels and six routings), three microphone and two source levels: the limits leave room for
    more without letting a few kilobytes of project ask for gigabytes or for more work than a render
    call can do (every routing is a reverb channel with its own delay lines and reflection set). */
namespace SceneLimits
{
/** Sound sources of one instance's array. */
constexpr int maxSoundSources = 8;
/** Capsules of one group's microphone array. */
constexpr int maxCapsules = 8;
/** Channels of a group's microphone mixer: one a capsule. */
constexpr int maxMixerChannels = maxCapsules;
/** Levels of a stored routing: one list for the capsules, one for the sources. */
constexpr int maxMicrophoneLevels = maxCapsules;
constexpr int maxSourceLevels = maxSoundSources;
/** Source and capsule pairs that receive input: every pair at most. */
constexpr int maxRoutings = maxSourceLevels * maxMicrophoneLevels;
} // namespace SceneLimits
