/*
 * Checks MicrophoneArray: its default, its binary block form, how loading treats damaged input,
 * its position held within a stage, and the table of microphone techniques with their mixer
 * defaults. toVar writes "rAiM", the technique id, position, direction and capsule count in 36
 * bytes, then 32 bytes per capsule, and loadFromVar reads them back. A block whose opening bytes
 * differ leaves the array as it was. One whose count or directions make no sense is read as
 * createDefault. Positions and capsule fields that are not finite are read as zero, and huge
 * finite positions are clamped.
 */
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/MicrophoneSetup.h"
#include "scene/SceneLimits.h"
#include "scene/techniques/DeccaTree.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::MemoryBlock bytesOf (const juce::var& v)
{
    // Gives an empty block when the var holds no binary data, so the comparisons never dereference
    // null.
    return v.getBinaryData() != nullptr ? *v.getBinaryData() : juce::MemoryBlock();
}

MicrophoneArray deccaAt (Point3d position, Vector3d direction)
{
    MicrophoneArray a;
    // Position and direction are set after setup, which leaves them as they were (see
    // TechniqueTable).
    DeccaTree::instance.setup (a);
    a.position = position;
    a.direction = direction;
    return a;
}
} // namespace

TEST (MicrophoneArray, EmptyValueGivesEbsInFrontOfTheStage)
{
    MicrophoneArray a = deccaAt ({1, 2, 3}, {1, 0, 0});
    // An empty var is not ignored: it resets the array to technique 5, EBS, at (0, -3, 2.5) facing
    // +y, with two capsules 0.125 m to either side.
    a.loadFromVar (juce::var());

    EXPECT_EQ (a.techniqueId, 5);
    EXPECT_EQ (a.position, (Point3d{0.0f, -3.0f, 2.5f}));
    EXPECT_EQ (a.direction, (Vector3d{0.0f, 1.0f, 0.0f}));
    ASSERT_EQ (a.microphones.size(), 2);
    EXPECT_EQ (a.microphones[0].offset.x, -0.125f);
    EXPECT_EQ (a.microphones[1].offset.x, 0.125f);
    EXPECT_EQ (a.microphones[0].directivity.value, 0.5f);
    EXPECT_EQ (a.microphones[0].channelTag, 1);
    EXPECT_EQ (a.microphones[1].channelTag, 2);
}

TEST (MicrophoneArray, BlockLayoutAndBitExactRoundTripOfEveryTechnique)
{
    for (int id = 1; id <= MicrophoneSetup::numTechniques; ++id)
    {
        SCOPED_TRACE (id);
        MicrophoneArray a;
        MicrophoneSetup::forId (id).setup (a);
        a.position = {1.25f, -2.5f, 3.0f};
        a.direction = {0.6f, 0.8f, 0.0f};

        const auto block = bytesOf (a.toVar());
        // 36 header bytes plus 32 per capsule; Decca Tree's three capsules make 132.
        ASSERT_EQ (block.getSize(), 36u + 32u * (size_t) a.microphones.size());
        const auto* b = static_cast<const juce::uint8*> (block.getData());
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) b, 4), "rAiM");
        // Bytes 4 and 32 are the low bytes of the technique id and the capsule count, both written
        // little-endian; every id and count here fits in one byte.
        EXPECT_EQ (b[4], id); // techniqueId, little-endian
        EXPECT_EQ (b[32], a.microphones.size());

        MicrophoneArray back;
        back.loadFromVar (a.toVar());
        // The round trip is exact both ways: the array read back equals the one written, and it
        // writes identical bytes.
        EXPECT_EQ (back, a);
        EXPECT_EQ (bytesOf (back.toVar()), block);
    }
}

TEST (MicrophoneArray, WrongOpeningByteLeavesArrayUntouched)
{
    const auto original = deccaAt ({4, 5, 6}, {1, 0, 0});
    for (int i = 0; i < 4; ++i)
    {
        auto block = bytesOf (MicrophoneArray::createDefault().toVar());
        // Flipping the lowest bit of any of the four magic bytes makes loading ignore the block,
        // so the Decca array is kept rather than reset.
        static_cast<juce::uint8*> (block.getData())[i] ^= 0x01;
        auto a = original;
        a.loadFromVar (juce::var (block));
        EXPECT_EQ (a, original) << "byte " << i;
    }

    auto a = original;
    // Three bytes cannot hold the magic, so they are ignored too.
    a.loadFromVar (juce::var (juce::MemoryBlock ("rAi", 3)));
    EXPECT_EQ (a, original);
}

TEST (MicrophoneArray, MalformedBlocksStayBoundedAndFinite)
{
    const auto full = bytesOf (deccaAt ({1, 2, 3}, {0, 1, 0}).toVar());

    // Truncated at every length: the missing fields read as zero and no capsule is invented. A direction
    // cut before its first non-zero component has no length and makes the block damaged: the array's
    // (its y ends at byte 28) or a capsule's (the outer ones' x ends 16 bytes into the record, the
    // centre one's y 20).
    const auto directionCut = [] (size_t len)
    {
        // The array direction here is (0, 1, 0), so it has length only once y, bytes 24 to 27, is
        // complete.
        if (len < 28)
            return true;
        for (size_t k = 0; k < 3; ++k)
            if (const size_t start = 36 + 32 * k; len > start && len - start < (k == 1 ? 20u : 16u))
                return true;
        return false;
    };
    for (size_t len = 4; len <= full.getSize(); ++len)
    {
        MicrophoneArray a;
        a.loadFromVar (juce::var (juce::MemoryBlock (full.getData(), len)));
        if (directionCut (len))
        {
            EXPECT_EQ (a, MicrophoneArray::createDefault()) << "length " << len;
            continue;
        }
        // Each capsule whose direction is complete counts: length 52 holds one capsule and 88
        // holds two, never more than the three stored.
        const int expectedCapsules = len <= 36 ? 0 : (int) std::min<size_t> (3, (len - 36 + 31) / 32);
        EXPECT_EQ (a.microphones.size(), expectedCapsules) << "length " << len;
    }

    struct Case
    {
        const char* name;
        juce::int32 count;
        float positionX;
        int capsules;
        int expectedCapsules; // -1: damaged, read as the default array
        float expectedX;
    };
    // Counts above SceneLimits::maxCapsules, including counts with too few records stored, make
    // the block damaged, and a negative count reads as no capsules. A NaN or infinite position
    // reads as 0, and 3e38 is clamped to 1e4.
    const Case cases[] = {
        {"huge count, no capsules stored", 0x7fffffff, 1.0f, 0, -1, 0.0f},
        {"huge count, one capsule stored", 0x7fffffff, 1.0f, 1, -1, 0.0f},
        {"count one beyond the scene's limit", SceneLimits::maxCapsules + 1, 1.0f,
         SceneLimits::maxCapsules + 1, -1, 0.0f},
        {"count at the scene's limit", SceneLimits::maxCapsules, 1.0f, SceneLimits::maxCapsules,
         SceneLimits::maxCapsules, 1.0f},
        {"negative count", -5, 1.0f, 2, 0, 1.0f},
        {"NaN position", 1, std::numeric_limits<float>::quiet_NaN(), 1, 1, 0.0f},
        {"infinite position", 1, std::numeric_limits<float>::infinity(), 1, 1, 0.0f},
        {"huge finite position", 1, 3.0e38f, 1, 1, 1.0e4f},
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& c : cases)
    {
        juce::MemoryOutputStream out;
        // Builds a block by hand in the same layout: magic, technique 1, the position under test,
        // direction (0, 1, 0), then the count under test.
        out.writeInt (MicrophoneArray::blockMagic);
        out.writeInt (1);
        for (float f : {c.positionX, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f})
            out.writeFloat (f);
        out.writeInt (c.count);
        // Capsules of NaN but for a unit direction (one of no length would make the block damaged).
        for (int i = 0; i < c.capsules; ++i)
        {
            // Offsets and directivity are NaN, the direction is +y and the tag is 0. The check
            // below expects the NaN offsets and directivity to be read as zero.
            for (float f : {nan, nan, nan, 0.0f, 1.0f, 0.0f, nan})
                out.writeFloat (f);
            out.writeInt (0);
        }

        MicrophoneArray a;
        a.loadFromVar (juce::var (out.getMemoryBlock()));
        if (c.expectedCapsules < 0)
        {
            EXPECT_EQ (a, MicrophoneArray::createDefault()) << c.name;
            continue;
        }
        EXPECT_EQ (a.microphones.size(), c.expectedCapsules) << c.name;
        EXPECT_EQ (a.position.x, c.expectedX) << c.name;
        for (const auto& m : a.microphones)
            EXPECT_TRUE (m.offset == Point3d() && m.direction == (Vector3d{0, 1, 0})
                         && m.directivity.value == 0.0f)
                << c.name;
    }
}

// Capsule and array directions weigh every sound path: a stored (1e4, 1e4, 1e4) played some 85 dB
// louder than the unit one. They are read as unit vectors, and one without length makes the block damaged.
TEST (MicrophoneArray, DirectionsAreReadAsUnitVectorsAndOnesWithoutLengthAreDamaged)
{
    const auto withDirections = [] (Vector3d capsule, Vector3d array)
    {
        auto a = deccaAt ({0, -3, 2.5f}, array);
        for (auto& m : a.microphones)
            m.direction = capsule;
        return a.toVar();
    };

    MicrophoneArray a;
    // (1e4, -1e4, 1e4) normalises to ±1/√3 on each axis, and (1e4, 1e4, 0) to √0.5 on x and y.
    a.loadFromVar (withDirections ({1.0e4f, -1.0e4f, 1.0e4f}, {1.0e4f, 1.0e4f, 0.0f}));
    ASSERT_EQ (a.microphones.size(), 3);
    const auto third = (float) (1.0 / std::sqrt (3.0));
    for (const auto& m : a.microphones)
    {
        EXPECT_FLOAT_EQ (m.direction.x, third);
        EXPECT_FLOAT_EQ (m.direction.y, -third);
        EXPECT_FLOAT_EQ (m.direction.z, third);
    }
    EXPECT_FLOAT_EQ (a.direction.x, (float) std::sqrt (0.5));
    EXPECT_FLOAT_EQ (a.direction.y, (float) std::sqrt (0.5));

    // A zero capsule direction and a zero array direction each reset the array. The third pair
    // shows that an array direction along z alone is treated as damaged too, though it has length.
    for (const auto& [capsule, array] : {std::pair<Vector3d, Vector3d>{{0, 0, 0}, {0, 1, 0}},
                                         std::pair<Vector3d, Vector3d>{{0, 1, 0}, {0, 0, 0}},
                                         std::pair<Vector3d, Vector3d>{{0, 1, 0}, {0, 0, 7}}})
    {
        auto b = deccaAt ({4, 5, 6}, {1, 0, 0});
        b.loadFromVar (withDirections (capsule, array));
        EXPECT_EQ (b, MicrophoneArray::createDefault());
    }
}

TEST (MicrophoneArray, ValueThatIsNotABlockReadsAsEmpty)
{
    auto a = deccaAt ({4, 5, 6}, {1, 0, 0});
    // A string var holds no binary data, so even text starting with the magic is not read as a
    // block, and the array resets to the default.
    a.loadFromVar (juce::var ("rAiM and then some text"));
    EXPECT_EQ (a, MicrophoneArray::createDefault());
}

TEST (MicrophoneArray, PositionMovesByTheLargestCorrection)
{
    // The stage's 20 m width keeps every capsule within x ±10: a right capsule at 10.5 moves the
    // array back by 0.5, to 9.
    const StageDimensions stage{20.0, 23.0, 10.0, 8.5};
    struct Case
    {
        const char* name;
        MicrophoneArray array;
        Point3d expected;
    };
    MicrophoneArray noCapsules;
    noCapsules.position = {30.0f, -30.0f, 30.0f};

    // Facing +x turns an offset (x, y) into (y, -x): the right capsule moves to y - 1, the centre
    // capsule to x + 1.2.
    const Case cases[] = {
        {"Decca facing the stage, right capsule at 10.5", deccaAt ({9.5f, 0, 2}, {0, 1, 0}), {9.0f, 0, 2}},
        {"Decca facing the stage, left capsule at -10.25",
         deccaAt ({-9.25f, 0, 2}, {0, 1, 0}),
         {-9.0f, 0, 2}},
        {"Decca turned to +x near the front and side",
         deccaAt ({9.5f, -8.0f, 2}, {1, 0, 0}),
         {8.8f, -7.5f, 2}},
        {"below the floor", deccaAt ({0, 0, -1.0f}, {0, 1, 0}), {0, 0, 0}},
        {"no capsules: unchanged", noCapsules, {30.0f, -30.0f, 30.0f}},
    };
    for (const auto& c : cases)
    {
        const auto p = c.array.getPosition (stage);
        EXPECT_NEAR (p.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR (p.y, c.expected.y, 1e-5) << c.name;
        EXPECT_NEAR (p.z, c.expected.z, 1e-5) << c.name;
    }
}

TEST (MicrophoneSetup, TechniqueTable)
{
    struct Case
    {
        int id;
        const char* name;
        std::vector<int> tags;
        float rightX;
        float rightDirX;
        float directivity;
    };
    // rightX and rightDirX describe the last capsule, and the first must mirror them. Every
    // capsule of a technique shares the one directivity value.
    const Case cases[] = {
        {1, "Decca Tree", {1, 3, 2}, 1.0f, 0.70710677f, 0.0f},
        {2, "AB 60", {1, 2}, 0.3f, 0.0f, 0.0f},
        {3, "AB 90", {1, 2}, 0.45f, 0.0f, 0.0f},
        {4, "AB 120", {1, 2}, 0.6f, 0.0f, 0.0f},
        {5, "EBS", {1, 2}, 0.125f, 0.70710677f, 0.5f},
        {6, "NOS", {1, 2}, 0.15f, 0.70710677f, 0.5f},
        {7, "DIN", {1, 2}, 0.1f, 0.70710677f, 0.5f},
        {8, "RAI", {1, 2}, 0.105f, 0.76604444f, 0.5f},
        {9, "ORTF", {1, 2}, 0.085f, 0.81915206f, 0.5f},
        {10, "XY60", {1, 2}, 0.0f, 0.5f, 0.5f},
        {11, "XY90", {1, 2}, 0.0f, 0.70710683f, 0.5f},
        {12, "XY120", {1, 2}, 0.0f, 0.8660254f, 0.5f},
        {13, "Blumlein", {1, 2}, 0.0f, 0.70710683f, 1.0f},
        {14, "AB 200", {1, 2}, 1.0f, 0.0f, 0.0f},
        {15, "GHS", {1, 2}, 0.3f, 0.70710683f, 0.25f},
        {16, "AB 30", {1, 2}, 0.15f, 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& t = MicrophoneSetup::forId (c.id);
        EXPECT_EQ (t.getID(), c.id);
        EXPECT_EQ (t.getName(), c.name);

        MicrophoneArray a;
        a.position = {7, 8, 9};
        a.direction = {1, 0, 0};
        t.setup (a);
        EXPECT_EQ (a.techniqueId, c.id);
        // setup sets only the technique id and the capsules; position and direction stay as the
        // array had them.
        EXPECT_EQ (a.position, (Point3d{7, 8, 9}));
        EXPECT_EQ (a.direction, (Vector3d{1, 0, 0}));
        ASSERT_EQ ((size_t) a.microphones.size(), c.tags.size());
        for (int i = 0; i < a.microphones.size(); ++i)
        {
            EXPECT_EQ (a.microphones[i].channelTag, c.tags[(size_t) i]);
            EXPECT_EQ (a.microphones[i].directivity.value, c.directivity);
        }
        const auto& left = a.microphones.getFirst();
        const auto& right = a.microphones.getLast();
        EXPECT_EQ (right.offset.x, c.rightX);
        EXPECT_EQ (left.offset.x, -c.rightX);
        EXPECT_EQ (right.direction.x, c.rightDirX);
        EXPECT_EQ (left.direction.x, -c.rightDirX);
        // Unit axes in the array's frame.
        EXPECT_NEAR (right.direction.dot (right.direction), 1.0f, 1e-6f);

        const juce::String description (t.getDescription());
        // Decca Tree's description has two lines and every other has three. Each names its capsule
        // count as "Capsules: n x ".
        EXPECT_EQ (juce::StringArray::fromLines (description).size(), c.id == 1 ? 2 : 3);
        EXPECT_TRUE (description.contains ("Capsules: " + juce::String ((int) c.tags.size()) + " x "))
            << description;
    }

    // Ids outside 1 to 16, including 0 and the largest int, fall back to technique 5, the same
    // technique an empty value loads.
    for (int outside : {0, -1, 17, 0x7fffffff})
        EXPECT_EQ (&MicrophoneSetup::forId (outside), &MicrophoneSetup::forId (5));
}

TEST (MicrophoneSetup, MixerDefaultsKeepPansSoloAndMute)
{
    MicrophoneMixerParameters mixer;
    mixer.setNumChannels (2);
    mixer.channels.getReference (0) = {-3.0f, 0.2f, false, true, false};
    mixer.channels.getReference (1) = {4.0f, 0.9f, true, false, false};

    // Moving to Decca's three channels resets the gains to 0, -6 and 0 dB, while the existing
    // channels keep pan and mute. The new third channel is centred at 0.5, and every channel
    // learns that one is soloed.
    MicrophoneSetup::forId (1).setupMixer (mixer);
    ASSERT_EQ (mixer.channels.size(), 3);
    const float gains[] = {0.0f, -6.0f, 0.0f};
    const float pans[] = {0.2f, 0.9f, 0.5f};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (mixer.channels[i].gainDb, gains[i]);
        EXPECT_EQ (mixer.channels[i].pan, pans[i]);
        EXPECT_TRUE (mixer.channels[i].anySoloed) << "a new channel must know of the other's solo";
    }
    EXPECT_TRUE (mixer.channels[0].mute);

    // Back to two channels: the third is dropped, both gains return to 0 dB and channel 1 keeps
    // its pan.
    MicrophoneSetup::forId (2).setupMixer (mixer);
    ASSERT_EQ (mixer.channels.size(), 2);
    EXPECT_EQ (mixer.channels[0].gainDb, 0.0f);
    EXPECT_EQ (mixer.channels[1].gainDb, 0.0f);
    EXPECT_EQ (mixer.channels[1].pan, 0.9f);
}
