/*
 * Feeds damaged stored blocks to the scene's readers and checks that what they keep has bounded
 * counts, finite values and unit directions. The first test mixes three sources: random bytes,
 * bytes that open like a real block, and real blocks cut short. The second builds blocks from a
 * layout: it sets the count, repeats the record, cuts at record edges and scales one direction.
 * Every block goes to every reader, whichever kind it came from. After the first failing round,
 * the bytes are printed in hex and the test stops.
 */
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SceneLimits.h"
#include "scene/SoundSourceArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// Stored blocks come from projects and presets: every reader must take any bytes without crashing,
// keep its counts within the block and let no non-finite value through.
namespace
{
bool finite (const Point3d& p)
{
    return std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.z);
}

bool finite (const Vector3d& v)
{
    return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.z);
}

/** Random bytes, with the opening bytes of a real block most of the time so the readers get past them. */
juce::MemoryBlock randomBlock (juce::Random& random, const juce::MemoryBlock& valid)
{
    // Sizes run from 0 to 199 bytes. Three times in four, the first four bytes or fewer are copied
    // from the real block.
    const int size = random.nextInt (200);
    juce::MemoryBlock b ((size_t) size);
    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (b.getData())[i] = (juce::uint8) random.nextInt (256);

    if (random.nextInt (4) != 0)
        b.copyFrom (valid.getData(), 0, juce::jmin ((size_t) size, (size_t) 4));
    // Non-finite floats and huge counts are what random bytes rarely produce on their own.
    const juce::uint32 specials[] = {0x7fc00000, 0x7f800000, 0xff800000, 0x7fffffff, 0x80000000, 0xffffffff};
    // Up to three special values are placed at offsets from 0 to size − 4, so each fits whole.
    // Blocks under 8 bytes keep plain random bytes.
    for (int k = 0; k < 3 && size >= 8; ++k)
    {
        const auto value = specials[random.nextInt (6)];
        b.copyFrom (&value, random.nextInt (size - 3), 4);
    }
    return b;
}
} // namespace

TEST (SceneBlockReaders, SurviveRandomAndTruncatedBytes)
{
    // The fixed seed makes every round repeatable, so the printed round number and bytes reproduce
    // a failure.
    juce::Random random (0x5eed);

    MicrophoneArray mics = MicrophoneArray::createDefault();
    SoundSourceArray sources;
    sources.makeSingleSoundSource (0.25f);
    RoomSimulatorRouting routing;
    routing.microphoneLevels.add ({1, 0});
    routing.sourceLevels.add ({1, 1});
    const juce::MemoryBlock validBlocks[] = {*mics.toVar().getBinaryData(), *sources.toVar().getBinaryData(),
                                             *routing.toVar().getBinaryData(),
                                             *RoomSimulatorSetup().toVar().getBinaryData()};

    for (int round = 0; round < 4000; ++round)
    {
        const auto& valid = validBlocks[round % 4];
        // The other half of the rounds cut a real block to a random length from 0 to its full
        // size, which lands cuts inside every field.
        auto bytes =
            random.nextBool()
                ? randomBlock (random, valid)
                : juce::MemoryBlock (valid.getData(), (size_t) random.nextInt ((int) valid.getSize() + 1));
        const juce::var value (bytes);
        const auto size = bytes.getSize();

        MicrophoneArray m;
        m.loadFromVar (value);
        // A damaged block reads as the default array, of two capsules.
        EXPECT_LE ((size_t) m.microphones.size(),
                   juce::jmax ((size_t) 2, size < 36 ? 0 : (size - 36) / 32 + 1));
        EXPECT_TRUE (finite (m.position) && finite (m.direction));
        for (const auto& c : m.microphones)
            EXPECT_TRUE (finite (c.offset) && finite (c.direction) && std::isfinite (c.directivity.value));
        // A position derived from the loaded values must stay finite as well.
        EXPECT_TRUE (finite (m.getPosition ({20.0, 23.0, 10.0, 8.5})));

        SoundSourceArray s;
        s.loadFromVar (value);
        // An 89-byte block allows (89 − 33) / 28 + 1 = 3 sources; anything under 33 bytes allows
        // at most one.
        EXPECT_LE ((size_t) s.sources.size(), size < 33 ? 1 : (size - 33) / 28 + 1);
        EXPECT_TRUE (finite (s.position) && finite (s.direction));
        for (const auto& src : s.sources)
            EXPECT_TRUE (finite (src.offset) && finite (src.direction)
                         && std::isfinite (src.directivity.value));

        RoomSimulatorRouting r;
        r.loadFromVar (value);
        // A 40-byte block may give at most 40 / 8 + 2 = 7 entries across both level lists
        // together.
        EXPECT_LE ((size_t) (r.microphoneLevels.size() + r.sourceLevels.size()), size / 8 + 2);
        for (const auto& a : r.activeRoutings)
            EXPECT_TRUE (std::isfinite (a.left) && std::isfinite (a.right));

        RoomSimulatorSetup setup;
        setup.loadFromVar (value);
        EXPECT_TRUE (std::isfinite (setup.reverbSetupValue));

        MicrophoneMixerParameters mixer;
        // The mixer reads three channel values, the middle one empty, and must keep all three
        // channels whatever the bytes hold.
        mixer.loadFromVar (juce::var (juce::Array<juce::var>{value, juce::var(), value}));
        ASSERT_EQ (mixer.channels.size(), 3);
        for (const auto& c : mixer.channels)
            EXPECT_TRUE (std::isfinite (c.gainDb) && std::isfinite (c.pan));

        if (HasFailure())
        {
            ADD_FAILURE() << "round " << round << ", " << size
                          << " bytes: " << juce::String::toHexString (bytes.getData(), (int) size);
            break;
        }
    }
}

namespace
{
bool isUnit (const Vector3d& v)
{
    return std::abs (std::sqrt ((double) v.dot (v)) - 1.0) < 1.0e-5;
}

void putInt32 (juce::MemoryBlock& b, size_t at, juce::int32 v)
{
    // Writes only when all four bytes fit inside the block.
    if (at + 4 <= b.getSize())
        b.copyFrom (&v, (int) at, 4);
}

void scaleTriple (juce::MemoryBlock& b, size_t at, float scale)
{
    // Scales only the floats that lie wholly inside the block, so a short block has fewer of them
    // scaled.
    for (size_t k = 0; k < 3 && at + 4 * k + 4 <= b.getSize(); ++k)
    {
        float f;
        std::memcpy (&f, static_cast<const char*> (b.getData()) + at + 4 * k, 4);
        f *= scale;
        b.copyFrom (&f, (int) (at + 4 * k), 4);
    }
}

/** A stored layout: where the count sits, how big a record is and where the directions are. */
struct Layout
{
    juce::MemoryBlock valid; // with one record
    size_t countAt, firstRecordAt, recordSize, arrayDirectionAt, recordDirectionAt;
};

/** The valid block with the count set, `records` copies of its record behind it (or cut at `cutAt`
    bytes), and one direction scaled. */
juce::MemoryBlock structured (const Layout& l, juce::int32 count, int records, size_t cutAt,
                              bool arrayDirection, float scale)
{
    // Copies the header up to the first record, then appends that many copies of the valid block's
    // first record.
    juce::MemoryBlock b (l.valid.getData(), l.firstRecordAt);
    for (int i = 0; i < records; ++i)
        b.append (static_cast<const char*> (l.valid.getData()) + l.firstRecordAt, l.recordSize);
    putInt32 (b, l.countAt, count);
    // The routing layout has recordDirectionAt 0, so its blocks are never scaled. For the other
    // layouts, either the array direction or the first record's direction is scaled.
    if (l.recordDirectionAt != 0)
        scaleTriple (b, arrayDirection ? l.arrayDirectionAt : l.firstRecordAt + l.recordDirectionAt, scale);
    // The cut comes after the count and direction are written, so a short cut can remove them too.
    b.setSize (juce::jmin (b.getSize(), cutAt));
    return b;
}
} // namespace

// What random bytes rarely produce: counts around the scene's limits backed by as many records, blocks
// cut at record edges, and directions of no, tiny or huge length. Every read stays within the limits,
// every direction it keeps is of unit length, and no two level lists multiply beyond the routings' limit.
TEST (SceneBlockReaders, StructuredMutationsOfCountsLengthsAndDirectionsStayWithinTheScenesLimits)
{
    MicrophoneArray mics;
    mics.microphones.add ({{0.5f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0.5f, Microphone::left});
    SoundSourceArray sources;
    sources.direction = {0.0f, 1.0f, 0.0f};
    sources.sources.add ({{1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 0.25f});
    RoomSimulatorRouting routing;
    routing.microphoneLevels.add ({1, 0});
    routing.sourceLevels.add ({1, 1});
    const Layout layouts[] = {
        {*mics.toVar().getBinaryData(), 32, 36, MicrophoneArray::capsuleBlockSize, 20, 12},
        {*sources.toVar().getBinaryData(), 29, 33, SoundSourceArray::sourceBlockSize, 17, 12},
        {*routing.toVar().getBinaryData(), 4, 8, 8, 0, 0},
    };

    juce::Random random (0x5eed2);
    const float scales[] = {0.0f, 1.0e-30f, 1.0e-3f, 1.0f, -1.0f, 1.0e4f, 3.0e38f};
    int rounds = 0;
    // Every kind meets counts around both limits, plus a huge count, −1 and 0, in twelve variants
    // each: 3 · 2 · 8 · 12 = 576 rounds.
    for (int kind = 0; kind < 3; ++kind)
        for (const int limit : {SceneLimits::maxCapsules, SceneLimits::maxSoundSources})
            for (const juce::int32 count : {limit - 1, limit, limit + 1, 2 * limit, 16384, 0x7fffffff, -1, 0})
                for (int variant = 0; variant < 12; ++variant, ++rounds)
                {
                    const auto& l = layouts[kind];
                    // Every third variant backs the count with as many records, clamped to 0..4 ·
                    // limit, so −1 gives none and 0x7fffffff gives 4 · limit. The other variants
                    // take a random number of records below 3 · limit.
                    const int records =
                        juce::jlimit (0, 4 * limit, variant % 3 == 0 ? count : random.nextInt (3 * limit));
                    const size_t cut =
                        variant % 4 == 1 ? l.firstRecordAt + (size_t) random.nextInt (4 * (int) l.recordSize)
                                         : std::numeric_limits<size_t>::max();
                    const auto bytes = structured (l, count, records, cut, random.nextBool(),
                                                   scales[random.nextInt ((int) std::size (scales))]);
                    const juce::var value (bytes);

                    MicrophoneArray m;
                    m.loadFromVar (value);
                    EXPECT_LE (m.microphones.size(), SceneLimits::maxCapsules);
                    // The array direction must come out unit length and horizontal, even after a
                    // scale of zero, −1 or 3e38.
                    EXPECT_TRUE (isUnit (m.direction) && m.direction.z == 0.0f);
                    for (const auto& c : m.microphones)
                        EXPECT_TRUE (isUnit (c.direction));

                    SoundSourceArray s;
                    s.loadFromVar (value);
                    EXPECT_LE (s.sources.size(), SceneLimits::maxSoundSources);
                    EXPECT_TRUE (isUnit (s.direction) && s.direction.z == 0.0f);
                    for (const auto& src : s.sources)
                        EXPECT_TRUE (isUnit (src.direction));

                    RoomSimulatorRouting r;
                    r.loadFromVar (value);
                    EXPECT_LE (r.microphoneLevels.size(), SceneLimits::maxMicrophoneLevels);
                    EXPECT_LE (r.sourceLevels.size(), SceneLimits::maxSourceLevels);
                    // The routings built from the two level lists must stay within their own
                    // limit, separately from the limits on the lists.
                    EXPECT_LE (r.activeRoutings.size(), SceneLimits::maxRoutings);

                    if (HasFailure())
                    {
                        ADD_FAILURE()
                            << "kind " << kind << ", count " << count << ", variant " << variant << ": "
                            << juce::String::toHexString (bytes.getData(), (int) bytes.getSize());
                        return;
                    }
                }
    EXPECT_EQ (rounds, 3 * 2 * 8 * 12);
}
