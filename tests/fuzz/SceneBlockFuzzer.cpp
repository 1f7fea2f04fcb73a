// libFuzzer target: the scene's stored blocks (microphone array, sound sources, mixer, room-simulator
// set-up and routing) from arbitrary bytes. The first byte picks the reader, the rest is the block.
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SoundSourceArray.h"

#include <cmath>
#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (!condition)
        std::abort();
}

bool finite (const Point3d& p)
{
    return std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.z);
}
bool finite (const Vector3d& v)
{
    return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.z);
}

/** Whatever a reader accepted writes back to a block that reads again to the same value. */
template <typename Value>
void requireStableRoundTrip (const Value& value)
{
    Value again;
    again.loadFromVar (value.toVar());
    require (again.toVar() == value.toVar());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int reader = data[0] % 5;
    const juce::var block (juce::MemoryBlock (data + 1, size - 1));
    const size_t n = size - 1;

    switch (reader)
    {
    case 0:
    {
        MicrophoneArray a;
        a.loadFromVar (block);
        require ((size_t) a.microphones.size() <= (n < 36 ? 2 : (n - 36) / 32 + 1));
        require (finite (a.position) && finite (a.direction));
        for (const auto& m : a.microphones)
            require (finite (m.offset) && finite (m.direction) && std::isfinite (m.directivity.value));
        require (finite (a.getPosition ({50.0, 50.0, 10.0, 20.0})));
        requireStableRoundTrip (a);
        break;
    }
    case 1:
    {
        SoundSourceArray s;
        s.loadFromVar (block);
        require ((size_t) s.sources.size() <= (n < 33 ? 1 : (n - 33) / 28 + 1));
        require (finite (s.position) && finite (s.direction));
        for (const auto& src : s.sources)
            require (finite (src.offset) && finite (src.direction) && std::isfinite (src.directivity.value));
        requireStableRoundTrip (s);
        break;
    }
    case 2:
    {
        // The mixer value is an array of blocks: split the bytes into 10-byte channels.
        juce::Array<juce::var> channels;
        for (size_t i = 1; i < size; i += 10)
            channels.add (juce::var (juce::MemoryBlock (data + i, juce::jmin ((size_t) 10, size - i))));
        MicrophoneMixerParameters m;
        m.loadFromVar (juce::var (channels));
        require (m.channels.size() == channels.size());
        for (const auto& c : m.channels)
            require (std::isfinite (c.gainDb) && c.gainDb <= MixerChannelParameters::maxGainDb
                     && c.pan >= 0.0f && c.pan <= 1.0f && c.anySoloed == m.anySoloed);
        break;
    }
    case 3:
    {
        RoomSimulatorSetup s;
        s.loadFromVar (block);
        require (std::isfinite (s.reverbSetupValue));
        break;
    }
    default:
    {
        RoomSimulatorRouting r;
        r.loadFromVar (block);
        require ((size_t) (r.microphoneLevels.size() + r.sourceLevels.size()) <= n / 8 + 2);
        require (r.activeRoutings.size() <= r.microphoneLevels.size() * r.sourceLevels.size());
        for (const auto& a : r.activeRoutings)
            require (std::isfinite (a.left) && std::isfinite (a.right));
        break;
    }
    }
    return 0;
}
