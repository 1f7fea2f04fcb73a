#pragma once

#include <juce_core/juce_core.h>

/** Reads saved bytes without letting the file or its content decide how long that takes or how much
    memory it needs. Any thread. */
class BoundedInput
{
public:
    enum class FileRead
    {
        ok,
        missing,
        /** A folder, a pipe, a device, a socket or a chain of links that never ends: never opened for
            reading, as a pipe would wait for a writer and a device may never end. */
        notRegular,
        tooLarge,
        /** There, but not readable now: no permission, no descriptor left, an I/O error, no memory. */
        unreadable
    };

    /** Reads a regular file (or a link to one) of at most maxBytes. What the path names is decided
        from its status before it is opened, and again from the opened file, so that nothing blocks. */
    static FileRead readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes);

    /** Inflates a zlib stream into at most maxBytes; false for a damaged stream, one cut before its end
        and checksum, a wrong checksum or a longer text, which is never held whole. Bytes after the
        stream's end are not looked at, as JUCE's reader leaves them. */
    static bool inflate (const void* compressed, size_t numBytes, size_t maxBytes, juce::MemoryBlock& text);
};
