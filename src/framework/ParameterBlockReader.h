#pragma once

#include <juce_core/juce_core.h>

/** Reads parameter blocks (an int32 count, then per entry an int32 identifier and a value in
    juce::var's stream form) from bytes that may be damaged or hostile.

    Every length and count is checked against the bytes the stream still holds, and nested arrays
    against a small depth limit, before anything is allocated or looped over; a value whose parts
    disagree with its own length, or that is cut short, makes the read fail instead of being guessed.
    Well-formed input reads exactly as juce::var::readFromStream reads it. */
class ParameterBlockReader
{
public:
    /** Nested arrays beyond this depth are refused; the saved values nest two levels at most. */
    static constexpr int maxNestingDepth = 16;

    explicit ParameterBlockReader (juce::InputStream& source) noexcept;

    /** Reads the number of entries; false when the stream ends first. A count of 0 or less means
        that no entry follows. */
    bool readCount (int& count);

    /** Reads one identifier and its value; false when the entry is cut short or malformed, after
        which the stream position is unspecified and the block must not be read further. */
    bool readEntry (int& id, juce::var& value);

    /** Reads one value in juce::var's stream form; false when it is cut short or malformed. */
    bool readValue (juce::var& value);

    struct Entry
    {
        int id = 0;
        juce::var value;
    };

    /** Reads a whole block; the entries read before a fault are kept. Returns false on a fault. */
    static bool readBlock (juce::InputStream& source, juce::Array<Entry>& entries);

private:
    bool readValue (juce::var& value, juce::int64 limit, int depth);
    bool readCompressedInt (int& result, juce::int64 limit);
    bool readRaw (void* destination, int numBytes, juce::int64 limit);
    bool readBytes (juce::MemoryBlock& destination, juce::int64 numBytes);
    bool skip (juce::int64 numBytes);
    juce::int64 streamLimit() const;

    juce::InputStream& stream;
    juce::int64 offset = 0; // bytes consumed since construction; the limits are expressed in it
};
