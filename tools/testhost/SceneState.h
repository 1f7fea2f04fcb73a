#pragma once

#include "PluginChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testhost
{
/** One source at position facing direction (array facing into the stage, +y). */
juce::var singleSource (float x, float y, float z, float dx, float dy, float dz, float directivity);

/** Restores the instance's own state with some values of its instance and group blocks replaced. */
bool applyValues (juce::AudioPluginInstance& instance, const Block& instanceValues,
                  const Block& groupValues = {});

/** Settings under which the room simulator is the input delayed by 192 samples: the direct signal
    unpositioned at 0 dB, no early reflections, air absorption off. */
bool makeRoomTransparent (juce::AudioPluginInstance& instance);

/** After a (re)preparation of a transparent instance: feeds ones until the output is the make-up gain
    for three blocks (the room simulator's frame installed and faded in), then silence until the delay
    holds no ones. False when that does not happen within five seconds. */
bool settleTransparent (juce::AudioPluginInstance& instance, int blockSize);
} // namespace testhost
