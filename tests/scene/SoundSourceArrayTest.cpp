/*
 * Tests the binary block that stores a sound source array: a four-byte magic, a flag byte, the
 * position and direction as six floats, a source count, then seven floats per source (offset,
 * direction, directivity). Each test writes such a block through toVar or by hand, loads it into
 * an array pre-filled with other state and checks what is read. A wrong magic, a foreign value, a
 * direction of no length or a count beyond SceneLimits counts as damaged. It reads as one default
 * source with the flag off and the position kept. Blocks cut inside a source record still read one
 * source for each record begun.
 */
#include "scene/ArrayRotation.h"
#include "scene/SceneLimits.h"
#include "scene/SoundSourceArray.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Gives an empty block when the var holds no binary data, so tests can edit the bytes of any
// value.
juce::MemoryBlock bytesOf (const juce::var& v)
{
    return v.getBinaryData() != nullptr ? *v.getBinaryData() : juce::MemoryBlock();
}
} // namespace

TEST (SoundSourceArray, EmptyOrForeignValueGivesOneDefaultSource)
{
    auto stored = bytesOf (SoundSourceArray().toVar());
    auto oneBitOff = stored;
    // Byte 3 lies inside the four-byte magic, so one flipped bit makes the block foreign.
    static_cast<juce::uint8*> (oneBitOff.getData())[3] ^= 0x04;

    const juce::var values[] = {juce::var(), juce::var (oneBitOff),
                                juce::var (juce::MemoryBlock ("\x96\xf2", 2)), juce::var (42)};
    for (const auto& v : values)
    {
        // The moved position, raised flag and two sources show that the load resets the sources
        // and flag yet keeps the position.
        SoundSourceArray a;
        a.position = {2.0f, 4.0f, 1.0f};
        a.sourceFlag = true;
        a.sources.add ({});
        a.sources.add ({});
        a.loadFromVar (v);

        EXPECT_FALSE (a.sourceFlag);
        EXPECT_EQ (a.position, (Point3d{2.0f, 4.0f, 1.0f})) << "position is kept";
        ASSERT_EQ (a.sources.size(), 1);
        EXPECT_EQ (a.sources[0].offset, Point3d());
        EXPECT_EQ (a.sources[0].directivity.value, 0.25f);
    }

    // On a new array the single source sits at the reference point and radiates toward the microphones.
    SoundSourceArray fresh;
    fresh.loadFromVar (juce::var());
    // Loading an empty value gives the default direction, under which the single source lands on
    // the stage at {0, 3, 1.5} facing -y.
    const ArrayRotation rot (fresh.direction);
    EXPECT_EQ (rot.toStage (fresh.position, fresh.sources[0].offset), (Point3d{0.0f, 3.0f, 1.5f}));
    EXPECT_EQ (rot.rotate (fresh.sources[0].direction), (Vector3d{0.0f, -1.0f, 0.0f}));
}

TEST (SoundSourceArray, BlockLayoutAndBitExactRoundTrip)
{
    SoundSourceArray a;
    a.sourceFlag = true;
    a.position = {-1.5f, 2.25f, 0.75f};
    a.direction = {0.28f, -0.96f, 0.0f};
    a.sources.add ({{-1.0f, 0.5f, 0.1f}, {0.0f, 1.0f, 0.0f}, 0.3f});
    a.sources.add ({{1.0f, -0.5f, 0.2f}, {0.6f, 0.8f, 0.0f}, 0.7f});

    const auto block = bytesOf (a.toVar());
    // A 33-byte header (4 magic, 1 flag, 24 for position and direction, 4 count) and 28 bytes for
    // each source's seven floats.
    ASSERT_EQ (block.getSize(), 33u + 2u * 28u);
    const auto* b = static_cast<const juce::uint8*> (block.getData());
    // The first four bytes must be the magic exactly as stored, and byte 4 the flag.
    EXPECT_EQ (b[0], 0x96);
    EXPECT_EQ (b[1], 0xF2);
    EXPECT_EQ (b[2], 0xA4);
    EXPECT_EQ (b[3], 0x1B);
    EXPECT_EQ (b[4], 1);
    EXPECT_EQ (b[29], 2); // count, unaligned after the one-byte flag

    SoundSourceArray back;
    back.loadFromVar (a.toVar());
    // The round trip must reproduce every field exactly, since the floats pass through unchanged.
    EXPECT_EQ (back, a);
}

TEST (SoundSourceArray, PositionMovesByTheLargestCorrection)
{
    SoundSourceArray a;
    a.position = {9.5f, 2.0f, 1.0f};
    a.direction = {0.0f, 1.0f, 0.0f};
    a.sources.add ({{-1.0f, 0, 0}, {0, 1, 0}, 0.25f});
    a.sources.add ({{1.0f, 0, 0}, {0, 1, 0}, 0.25f});

    const StageDimensions stage{20.0, 23.0, 10.0, 8.5};
    // With offsets of -1 and +1 around x 9.5, the position read moves to x 9.0, the largest
    // correction either source needs.
    EXPECT_FLOAT_EQ (a.getPosition (stage).x, 9.0f);

    a.sources.clear();
    a.position = {99.0f, 99.0f, 99.0f};
    // With no sources there is nothing to correct, so even 99 on each axis is returned as stored.
    EXPECT_EQ (a.getPosition (stage), a.position);
}

TEST (SoundSourceArray, MalformedBlocksStayBoundedAndFinite)
{
    SoundSourceArray a;
    a.sources.add ({{1, 2, 3}, {0, 1, 0}, 0.5f});
    a.sources.add ({{4, 5, 6}, {1, 0, 0}, 0.5f});
    // Two sources facing unit y and unit x; the cut rule below depends on these directions.
    const auto full = bytesOf (a.toVar());

    // Cut at every length. A direction cut before its one non-zero component has no length, and makes
    // the block damaged: the array's (whose y ends at byte 25) or a source's (the first's y ends 20
    // bytes into its record, the second's x 16).
    const auto directionCut = [] (size_t len)
    {
        if (len < 25)
            return true;
        // Record k starts at byte 33 + 28k, and a cut that ends inside it but before its
        // direction's non-zero component is damaged.
        for (size_t k = 0; k < 2; ++k)
            if (const size_t start = 33 + 28 * k; len > start && len - start < (k == 0 ? 20u : 16u))
                return true;
        return false;
    };
    // Every cut, from the bare magic up to the full block, is loaded into an array with the flag
    // on.
    for (size_t len = 4; len <= full.getSize(); ++len)
    {
        SoundSourceArray b;
        b.sourceFlag = true;
        b.loadFromVar (juce::var (juce::MemoryBlock (full.getData(), len)));
        if (directionCut (len))
        {
            EXPECT_FALSE (b.sourceFlag) << "length " << len;
            ASSERT_EQ (b.sources.size(), 1) << "length " << len;
            EXPECT_EQ (b.sources[0].offset, Point3d()) << "length " << len;
            continue;
        }
        // Length 53 holds 20 bytes of the first record, enough for its direction, and gives (53 -
        // 33 + 27) / 28 = 1 source. Length 77 passes the second record's x and gives (77 - 33 +
        // 27) / 28 = 2.
        const int expected = len <= 33 ? 0 : (int) std::min<size_t> (2, (len - 33 + 27) / 28);
        EXPECT_EQ (b.sources.size(), expected) << "length " << len;
    }

    juce::MemoryOutputStream out;
    out.writeInt (SoundSourceArray::blockMagic);
    // A flag byte of 7 reads as on; the infinite position and direction fall back to the defaults
    // instead of damaging the block, and a count of 0 gives no sources.
    out.writeByte (7);
    for (int i = 0; i < 6; ++i)
        out.writeFloat (std::numeric_limits<float>::infinity());
    out.writeInt (0);
    SoundSourceArray b;
    b.loadFromVar (juce::var (out.getMemoryBlock()));
    EXPECT_TRUE (b.sourceFlag);
    EXPECT_EQ (b.sources.size(), 0);
    EXPECT_EQ (b.position, SoundSourceArray::defaultPosition);
    EXPECT_EQ (b.direction, SoundSourceArray::defaultDirection);
}

namespace
{
/** A block of n sources, each with the direction given and the array turned by arrayDirection. */
juce::MemoryBlock sourceBlock (juce::int32 storedCount, int n, Vector3d direction,
                               Vector3d arrayDirection = {0.0f, 1.0f, 0.0f})
{
    // The position is {0, 4, 1.5} and each record has offset x equal to its index and directivity
    // 0.25; storedCount may disagree with n, the number of records written.
    juce::MemoryOutputStream out;
    out.writeInt (SoundSourceArray::blockMagic);
    out.writeByte (1);
    for (float f : {0.0f, 4.0f, 1.5f, arrayDirection.x, arrayDirection.y, arrayDirection.z})
        out.writeFloat (f);
    out.writeInt (storedCount);
    for (int i = 0; i < n; ++i)
        for (float f : {(float) i, 0.0f, 0.0f, direction.x, direction.y, direction.z, 0.25f})
            out.writeFloat (f);
    return out.getMemoryBlock();
}
} // namespace

// A project's sources are held to the scene's limit before anything is sized by their count, and their
// directions to unit length, so that no stored vector scales a gain. Beyond either, the block is damaged.
TEST (SoundSourceArray, CountsBeyondTheSceneLimitAndDirectionsWithoutLengthAreDamaged)
{
    constexpr int limit = SceneLimits::maxSoundSources;
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
        int expectedSources; // -1: damaged, read as the single default source with the flag off
    };
    // A count above the limit is damaged whether or not that many records follow. A source or
    // array direction of zero length is damaged, and so is an array direction with only z. Long
    // directions are scaled to unit length instead.
    const Case cases[] = {
        {"as many sources as the limit", sourceBlock (limit, limit, {0, -1, 0}), limit},
        {"one source more than the limit", sourceBlock (limit + 1, limit + 1, {0, -1, 0}), -1},
        {"a count far beyond, few sources stored", sourceBlock (103, 2, {0, -1, 0}), -1},
        {"the largest count", sourceBlock (0x7fffffff, 1, {0, -1, 0}), -1},
        {"a source direction of no length", sourceBlock (2, 2, {0, 0, 0}), -1},
        {"an array direction of no length", sourceBlock (2, 2, {0, -1, 0}, {0, 0, 0}), -1},
        {"an array turned only vertically", sourceBlock (2, 2, {0, -1, 0}, {0, 0, 1}), -1},
        {"long directions", sourceBlock (2, 2, {1.0e4f, 1.0e4f, 1.0e4f}, {1.0e4f, 1.0e4f, 0}), 2},
    };
    for (const auto& c : cases)
    {
        SoundSourceArray a;
        a.loadFromVar (juce::var (c.block));
        if (c.expectedSources < 0)
        {
            EXPECT_FALSE (a.sourceFlag) << c.what;
            ASSERT_EQ (a.sources.size(), 1) << c.what;
            EXPECT_EQ (a.sources[0].direction, (Vector3d{0.0f, 1.0f, 0.0f})) << c.what;
            continue;
        }
        EXPECT_TRUE (a.sourceFlag) << c.what;
        EXPECT_EQ (a.sources.size(), c.expectedSources) << c.what;
        // The array direction read lies in the horizontal plane: unit length in x and y, with z
        // exactly 0.
        EXPECT_NEAR (std::hypot (a.direction.x, a.direction.y), 1.0, 1.0e-6) << c.what;
        EXPECT_EQ (a.direction.z, 0.0f) << c.what;
        for (const auto& s : a.sources)
            EXPECT_NEAR (std::sqrt (s.direction.dot (s.direction)), 1.0, 1.0e-6) << c.what;
    }

    // Long directions keep where they point.
    SoundSourceArray a;
    // The source direction {3, 0, 4} has length 5 and reads {0.6, 0, 0.8}; the array direction {0,
    // -5, 0} reads {0, -1, 0}.
    a.loadFromVar (juce::var (sourceBlock (1, 1, {3, 0, 4}, {0, -5, 0})));
    EXPECT_EQ (a.direction, (Vector3d{0.0f, -1.0f, 0.0f}));
    ASSERT_EQ (a.sources.size(), 1);
    EXPECT_FLOAT_EQ (a.sources[0].direction.x, 0.6f);
    EXPECT_FLOAT_EQ (a.sources[0].direction.z, 0.8f);
}
