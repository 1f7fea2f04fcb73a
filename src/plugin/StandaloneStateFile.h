#pragma once

#include <juce_core/juce_core.h>

/** A state file the user loads in the Standalone ("Load a saved state..."), read as every other saved
    input is (BoundedInput): only a regular file, or a link to one, of at most maxBytes, holding a chunk of
    this plug-in. JUCE's own code read the chosen file whole, so a pipe there blocked the message thread
    for good and a device such as /dev/zero grew its memory without end; the chooser offers the last state
    file again, so a stored path led there with one click. Another plug-in's state was handed on, and the
    plug-in kept its own without a word. */
class StandaloneStateFile
{
public:
    /** A chunk the Standalone can still keep in its own settings file, in base 64 beside the other
        values; an instance writes a few kilobytes. */
    static constexpr size_t maxBytes = 512 * 1024;

    /** The whole file, or false with nothing read for anything else: a pipe, a device, a folder, a file
        past the bound, one missing or not readable now, one whose chunk does not open as this plug-in's
        state does (StateHandler::readMagicNumber). Message thread (no call blocks). */
    static bool read (const juce::File& file, juce::MemoryBlock& chunk);
};
