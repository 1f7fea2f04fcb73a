#pragma once

#include "geometry/Vector3d.h"

#include <juce_core/juce_core.h>

#include <cmath>

/** Lenient little-endian reader for the byte blocks stored in scene parameters.

    Stored blocks come from projects and presets, so they are outside input: a field that the block
    no longer holds reads as zero, a count is never trusted beyond what the rest of the block can hold,
    a float that is not finite reads as the caller's fallback so that no NaN reaches the engine, and a
    subnormal float reads as zero: no value the program stores is subnormal, and one that a damaged
    block holds would reach the engine as a denormal (whose reciprocal square root is infinite). */
class ByteBlockReader
{
public:
    /** Reads the bytes of a var holding a juce::MemoryBlock; any other var reads as an empty block. */
    explicit ByteBlockReader (const juce::var& value)
    {
        if (auto* block = value.getBinaryData())
        {
            data = static_cast<const juce::uint8*> (block->getData());
            size = block->getSize();
        }
    }

    ByteBlockReader (const void* bytes, size_t numBytes)
        : data (static_cast<const juce::uint8*> (bytes)), size (bytes != nullptr ? numBytes : 0)
    {
    }

    static bool isByteBlock (const juce::var& value) { return value.getBinaryData() != nullptr; }

    size_t getNumBytesRemaining() const noexcept { return size - position; }

    juce::uint8 readByte() noexcept { return position < size ? data[position++] : 0; }

    juce::int32 readInt32() noexcept { return (juce::int32) (juce::uint32) readUnsigned (4); }

    /** A float stored as its 32-bit pattern; a short field reads as 0. */
    float readRawFloat() noexcept
    {
        const auto bits = (juce::uint32) readUnsigned (4);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    /** A float stored as its 32-bit pattern: not finite reads as the fallback, subnormal as 0. */
    float readFloat (float fallbackIfNotFinite) noexcept
    {
        return finiteOrFallback (readRawFloat(), fallbackIfNotFinite);
    }

    /** A double stored as its 64-bit pattern: not finite reads as the fallback, subnormal as 0. */
    double readDouble (double fallbackIfNotFinite) noexcept
    {
        const auto bits = (juce::uint64) readUnsigned (8);
        double d;
        std::memcpy (&d, &bits, sizeof (d));
        return finiteOrFallback (d, fallbackIfNotFinite);
    }

    /** A count of records of recordSize bytes, bounded by the records the rest of the block holds.
        A record cut short at the end still counts (its missing fields read as zero), as short blocks
        always have; records that are wholly absent do not. */
    int readCount (size_t recordSize) noexcept
    {
        const auto n = readInt32();
        if (n <= 0)
            return 0;
        const auto room = (getNumBytesRemaining() + recordSize - 1) / recordSize;
        return (int) juce::jmin ((size_t) n, room);
    }

    /** As readCount, for a count that a scene bounds: a stored count above maxCount means a damaged
        block and reads as -1, before anything is sized by it. */
    int readCountUpTo (size_t recordSize, int maxCount) noexcept
    {
        const auto start = position;
        if (readInt32() > maxCount)
            return -1;
        position = start;
        return readCount (recordSize);
    }

private:
    template <typename Float>
    static Float finiteOrFallback (Float value, Float fallbackIfNotFinite) noexcept
    {
        switch (std::fpclassify (value))
        {
        case FP_NAN:
        case FP_INFINITE:
            return fallbackIfNotFinite;
        case FP_SUBNORMAL:
            return Float (0);
        default:
            return value;
        }
    }

    juce::uint64 readUnsigned (int numBytes) noexcept
    {
        if (getNumBytesRemaining() < (size_t) numBytes)
        {
            position = size;
            return 0;
        }
        juce::uint64 v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (juce::uint64) data[position + (size_t) i] << (8 * i);
        position += (size_t) numBytes;
        return v;
    }

    const juce::uint8* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

/** A coordinate or direction component of a stored scene block: not finite reads as the fallback, and
    magnitudes are bounded so that sums and rotations of stored values stay finite. */
inline float readSceneCoordinate (ByteBlockReader& in, float fallbackIfNotFinite) noexcept
{
    constexpr float maxMagnitude = 1.0e4f;
    return juce::jlimit (-maxMagnitude, maxMagnitude, in.readFloat (fallbackIfNotFinite));
}

/** A stored directivity, the figure-eight share of a first-order pattern: not finite reads as the
    fallback, and it is kept within [0, 1], omnidirectional to figure-eight. A share outside that range
    is no pattern at all; it multiplies both ends of every sound path by up to the coordinate bound. */
inline float readSceneDirectivity (ByteBlockReader& in, float fallbackIfNotFinite) noexcept
{
    return juce::jlimit (0.0f, 1.0f, in.readFloat (fallbackIfNotFinite));
}

/** A stored point or direction: three components, each read as readSceneCoordinate reads it. */
template <typename Triple>
Triple readSceneTriple (ByteBlockReader& in, const Triple& fallbackIfNotFinite) noexcept
{
    // Braced initialisation evaluates in order: x, then y, then z.
    return Triple{readSceneCoordinate (in, fallbackIfNotFinite.x),
                  readSceneCoordinate (in, fallbackIfNotFinite.y),
                  readSceneCoordinate (in, fallbackIfNotFinite.z)};
}

/** A stored direction made unit length: it weighs a sound path by its cosine with the path, so a longer
    one would amplify. One within a float's rounding of unit length is kept exactly as stored, so that
    blocks the program wrote read back bit for bit. False when it has no length: the block is damaged. */
inline bool normaliseSceneDirection (Vector3d& direction) noexcept
{
    const double x = direction.x, y = direction.y, z = direction.z;
    const double length = std::sqrt (x * x + y * y + z * z);
    if (!(length > 0.0))
        return false;
    constexpr double unitTolerance = 1.0e-6;
    if (std::abs (length - 1.0) > unitTolerance)
    {
        // A component far smaller than the others would come out subnormal, which no read lets through.
        const auto component = [length] (double c)
        {
            const auto f = (float) (c / length);
            return std::fpclassify (f) == FP_SUBNORMAL ? 0.0f : f;
        };
        direction = {component (x), component (y), component (z)};
    }
    return true;
}

/** A stored array direction: only its horizontal part turns the array (see ArrayRotation), and its
    length would scale every offset, so that part is made unit length and the vertical one dropped.
    False when it has no horizontal length: the block is damaged. */
inline bool normaliseSceneArrayDirection (Vector3d& direction) noexcept
{
    direction.z = 0.0f;
    return normaliseSceneDirection (direction);
}
