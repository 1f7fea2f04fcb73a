/*
 * Parses a count-prefixed list of identifier and value pairs, where each value is a compressed
 * length, a marker byte and a payload. Every read goes through readRaw, readBytes or skip, and
 * each of these advances offset. readValue compares offset with an end computed from the value's
 * own length. Arrays recurse with that tighter end and one more depth, so no item can read past
 * its container. readBlock drives one reader from the count through the entries and stops at the
 * first failure.
 */
#include "framework/ParameterBlockReader.h"

namespace
{
// This is the first byte after a value's length. The length counts this byte, so an int has length
// 5: marker 1 and four payload bytes.
enum Marker : juce::uint8
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

// The header's low seven bits give the byte count, and more than four cannot fit an int.
constexpr int maxCompressedBytes = 4;
constexpr int chunkSize = 65536;
// Used as the limit when the stream length is unknown, so only a short read can end a value early.
constexpr juce::int64 unknownLength = std::numeric_limits<juce::int64>::max();
} // namespace

ParameterBlockReader::ParameterBlockReader (juce::InputStream& source) noexcept : stream (source) {}

juce::int64 ParameterBlockReader::streamLimit() const
{
    // Streams of unknown length are read in bounded chunks, so memory still follows the bytes delivered.
    const auto remaining = stream.getNumBytesRemaining();
    // An absolute offset: with offset 10 and 6 bytes remaining, the limit is 16.
    return remaining < 0 ? unknownLength : offset + remaining;
}

bool ParameterBlockReader::readRaw (void* destination, int numBytes, juce::int64 limit)
{
    if (numBytes == 0)
        return true;
    // Refused before the stream is touched, so a length beyond the limit consumes nothing.
    if (limit - offset < numBytes)
        return false;

    const int numRead = stream.read (destination, numBytes);
    // A short read still counts the bytes taken, keeping offset equal to what the stream has
    // consumed.
    if (numRead > 0)
        offset += numRead;
    return numRead == numBytes;
}

bool ParameterBlockReader::readBytes (juce::MemoryBlock& destination, juce::int64 numBytes)
{
    destination.reset();
    while (numBytes > 0)
    {
        const int wanted = (int) juce::jmin (numBytes, (juce::int64) chunkSize);
        const auto start = destination.getSize();
        // Grown one 64 KiB chunk at a time and trimmed to what arrived, so a claimed length larger
        // than the stream holds costs at most one spare chunk.
        destination.setSize (start + (size_t) wanted);
        const int numRead = stream.read (static_cast<char*> (destination.getData()) + start, wanted);
        if (numRead <= 0)
            return false;
        offset += numRead;
        numBytes -= numRead;
        destination.setSize (start + (size_t) numRead);
    }
    return true;
}

bool ParameterBlockReader::skip (juce::int64 numBytes)
{
    char scratch[4096];
    while (numBytes > 0)
    {
        const int numRead =
            stream.read (scratch, (int) juce::jmin (numBytes, (juce::int64) sizeof (scratch)));
        if (numRead <= 0)
            return false;
        offset += numRead;
        numBytes -= numRead;
    }
    return true;
}

bool ParameterBlockReader::readCompressedInt (int& result, juce::int64 limit)
{
    juce::uint8 header = 0;
    if (!readRaw (&header, 1, limit))
        return false;

    const int numBytes = header & 0x7f;
    if (numBytes > maxCompressedBytes)
        return false;

    juce::uint8 bytes[maxCompressedBytes] = {};
    if (!readRaw (bytes, numBytes, limit))
        return false;

    // Bytes are little-endian: header 0x82 with bytes 0x10 0x00 gives magnitude 16, and with the
    // sign bit set the result is -16.
    juce::uint32 magnitude = 0;
    for (int i = numBytes; --i >= 0;)
        magnitude = (magnitude << 8) | bytes[i];

    // The same wrap to int as the writer's reader, computed without signed overflow.
    result = (int) ((header & 0x80) != 0 ? 0u - magnitude : magnitude);
    return true;
}

bool ParameterBlockReader::readCount (int& count)
{
    juce::uint8 bytes[4];
    if (!readRaw (bytes, 4, streamLimit()))
        return false;
    count = (int) juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

bool ParameterBlockReader::readEntry (int& id, juce::var& value)
{
    juce::uint8 bytes[4];
    if (!readRaw (bytes, 4, streamLimit()))
        return false;
    id = (int) juce::ByteOrder::littleEndianInt (bytes);
    return readValue (value);
}

bool ParameterBlockReader::readValue (juce::var& value)
{
    return readValue (value, streamLimit(), 0);
}

bool ParameterBlockReader::readValue (juce::var& value, juce::int64 limit, int depth)
{
    value = juce::var();

    int length = 0;
    if (!readCompressedInt (length, limit))
        return false;
    // A length of zero or less is a void value with no marker or payload after it.
    if (length <= 0)
        return true; // void

    // The whole value must fit inside the enclosing limit before its marker is read.
    if (limit - offset < length)
        return false;

    const auto end = offset + length;
    const auto payload = length - 1;

    juce::uint8 marker = 0;
    if (!readRaw (&marker, 1, end))
        return false;

    switch (marker)
    {
    case markerInt:
    {
        juce::uint8 bytes[4];
        if (payload != 4 || !readRaw (bytes, 4, end))
            return false;
        value = (int) juce::ByteOrder::littleEndianInt (bytes);
        return true;
    }
    case markerInt64:
    case markerDouble:
    {
        juce::uint8 bytes[8];
        if (payload != 8 || !readRaw (bytes, 8, end))
            return false;
        const auto bits = juce::ByteOrder::littleEndianInt64 (bytes);
        if (marker == markerInt64)
        {
            value = (juce::int64) bits;
        }
        else
        {
            double d;
            std::memcpy (&d, &bits, sizeof (d));
            value = d;
        }
        return true;
    }
    case markerBoolTrue:
    case markerBoolFalse:
        if (payload != 0)
            return false;
        value = (marker == markerBoolTrue);
        return true;

    case markerString:
    {
        juce::MemoryBlock bytes;
        if (!readBytes (bytes, payload))
            return false;
        const auto* text = static_cast<const char*> (bytes.getData());
        int textLength = 0;
        // Text ends at the first zero byte or at the payload's end; bytes after a zero are
        // consumed but ignored.
        while (textLength < (int) bytes.getSize() && text[textLength] != 0)
            ++textLength;
        if (!juce::CharPointer_UTF8::isValidString (text, textLength))
            return false;
        value = juce::String::fromUTF8 (text, textLength);
        return true;
    }
    case markerBinary:
    {
        juce::MemoryBlock bytes;
        if (!readBytes (bytes, payload))
            return false;
        value = std::move (bytes);
        return true;
    }
    case markerArray:
    {
        if (depth >= maxNestingDepth)
            return false;

        int count = 0;
        if (!readCompressedInt (count, end))
            return false;

        juce::Array<juce::var> items;
        // Every item takes at least one byte, so the count cannot exceed what is left of the array.
        if (count > end - offset)
            return false;
        for (int i = 0; i < count; ++i)
        {
            juce::var item;
            if (!readValue (item, end, depth + 1))
                return false;
            items.add (std::move (item));
        }
        // Items that do not fill the array's declared length exactly make the array malformed.
        if (offset != end)
            return false;
        value = std::move (items);
        return true;
    }
    default:
        // Unknown kinds (the undefined value among them) are skipped whole and read as void.
        return skip (payload);
    }
}

bool ParameterBlockReader::readBlock (juce::InputStream& source, juce::Array<Entry>& entries)
{
    ParameterBlockReader reader (source);
    int count = 0;
    if (!reader.readCount (count))
        return false;

    for (int i = 0; i < count; ++i)
    {
        Entry entry;
        if (!reader.readEntry (entry.id, entry.value))
            return false;
        // Entries are appended to whatever the array already holds; it is not cleared first.
        entries.add (std::move (entry));
    }
    return true;
}
