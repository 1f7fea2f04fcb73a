#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SoundSourceArray.h"

#include <gtest/gtest.h>

#include <cmath>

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
    const int size = random.nextInt (200);
    juce::MemoryBlock b ((size_t) size);
    for (int i = 0; i < size; ++i)
        static_cast<juce::uint8*> (b.getData())[i] = (juce::uint8) random.nextInt (256);

    if (random.nextInt (4) != 0)
        b.copyFrom (valid.getData(), 0, juce::jmin ((size_t) size, (size_t) 4));
    // Non-finite floats and huge counts are what random bytes rarely produce on their own.
    const juce::uint32 specials[] = {0x7fc00000, 0x7f800000, 0xff800000, 0x7fffffff, 0x80000000, 0xffffffff};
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
        auto bytes =
            random.nextBool()
                ? randomBlock (random, valid)
                : juce::MemoryBlock (valid.getData(), (size_t) random.nextInt ((int) valid.getSize() + 1));
        const juce::var value (bytes);
        const auto size = bytes.getSize();

        MicrophoneArray m;
        m.loadFromVar (value);
        EXPECT_LE ((size_t) m.microphones.size(), size < 36 ? 0 : (size - 36) / 32 + 1);
        EXPECT_TRUE (finite (m.position) && finite (m.direction));
        for (const auto& c : m.microphones)
            EXPECT_TRUE (finite (c.offset) && finite (c.direction) && std::isfinite (c.directivity.value));
        EXPECT_TRUE (finite (m.getPosition ({20.0, 23.0, 10.0, 8.5})));

        SoundSourceArray s;
        s.loadFromVar (value);
        EXPECT_LE ((size_t) s.sources.size(), size < 33 ? 1 : (size - 33) / 28 + 1);
        EXPECT_TRUE (finite (s.position) && finite (s.direction));
        for (const auto& src : s.sources)
            EXPECT_TRUE (finite (src.offset) && finite (src.direction)
                         && std::isfinite (src.directivity.value));

        RoomSimulatorRouting r;
        r.loadFromVar (value);
        EXPECT_LE ((size_t) (r.microphoneLevels.size() + r.sourceLevels.size()), size / 8 + 2);
        for (const auto& a : r.activeRoutings)
            EXPECT_TRUE (std::isfinite (a.left) && std::isfinite (a.right));

        RoomSimulatorSetup setup;
        setup.loadFromVar (value);
        EXPECT_TRUE (std::isfinite (setup.reverbSetupValue));

        MicrophoneMixerParameters mixer;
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
