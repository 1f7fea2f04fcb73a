#include "scene/ArrayRotation.h"
#include "scene/SoundSourceArray.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock bytesOf (const juce::var& v)
{
    return v.getBinaryData() != nullptr ? *v.getBinaryData() : juce::MemoryBlock();
}
} // namespace

TEST (SoundSourceArray, EmptyOrForeignValueGivesOneDefaultSource)
{
    auto stored = bytesOf (SoundSourceArray().toVar());
    auto oneBitOff = stored;
    static_cast<juce::uint8*> (oneBitOff.getData())[3] ^= 0x04;

    const juce::var values[] = {juce::var(), juce::var (oneBitOff),
                                juce::var (juce::MemoryBlock ("\x96\xf2", 2)), juce::var (42)};
    for (const auto& v : values)
    {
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
    ASSERT_EQ (block.getSize(), 33u + 2u * 28u);
    const auto* b = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (b[0], 0x96);
    EXPECT_EQ (b[1], 0xF2);
    EXPECT_EQ (b[2], 0xA4);
    EXPECT_EQ (b[3], 0x1B);
    EXPECT_EQ (b[4], 1);
    EXPECT_EQ (b[29], 2); // count, unaligned after the one-byte flag

    SoundSourceArray back;
    back.loadFromVar (a.toVar());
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
    EXPECT_FLOAT_EQ (a.getPosition (stage).x, 9.0f);

    a.sources.clear();
    a.position = {99.0f, 99.0f, 99.0f};
    EXPECT_EQ (a.getPosition (stage), a.position);
}

TEST (SoundSourceArray, MalformedBlocksStayBoundedAndFinite)
{
    SoundSourceArray a;
    a.sources.add ({{1, 2, 3}, {0, 1, 0}, 0.5f});
    a.sources.add ({{4, 5, 6}, {1, 0, 0}, 0.5f});
    const auto full = bytesOf (a.toVar());

    for (size_t len = 4; len <= full.getSize(); ++len)
    {
        SoundSourceArray b;
        b.loadFromVar (juce::var (juce::MemoryBlock (full.getData(), len)));
        const int expected = len <= 33 ? 0 : (int) std::min<size_t> (2, (len - 33 + 27) / 28);
        EXPECT_EQ (b.sources.size(), expected) << "length " << len;
    }

    juce::MemoryOutputStream out;
    out.writeInt (SoundSourceArray::blockMagic);
    out.writeByte (7);
    for (int i = 0; i < 6; ++i)
        out.writeFloat (std::numeric_limits<float>::infinity());
    out.writeInt (0x7fffffff);
    SoundSourceArray b;
    b.loadFromVar (juce::var (out.getMemoryBlock()));
    EXPECT_TRUE (b.sourceFlag);
    EXPECT_EQ (b.sources.size(), 0);
    EXPECT_EQ (b.position, SoundSourceArray::defaultPosition);
    EXPECT_EQ (b.direction, SoundSourceArray::defaultDirection);
}
