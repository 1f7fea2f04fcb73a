// libFuzzer target: the scene's stored blocks (microphone array, sound sources, mixer, room-simulator
// set-up and routing) from arbitrary bytes. The first byte picks the reader, the rest is the block.
//
// Each block is then also rendered through the engine components that consume it and that build
// without the plug-in framework: the mixer's channels through their gain law onto noise, the routing
// through the room simulator's input router, and every source and capsule pair of a fuzzed array (with
// the default array on the other side) through the direct-signal generator, its direct path computed as
// SoundSourceManager::buildFrame computes it. Every sample must be finite. The whole instance, with
// whole fuzzed chunks, is rendered by the unit test DamagedStateRender (tests/processor).
#include "dsp/SmoothValue.h"
#include "geometry/ReflectionRenderSet.h"
#include "engine/RoomSimulatorInputRouter.h"
#include "engine/SingleChannelDirectSignalGenerator.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "scene/ArrayRotation.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SceneLimits.h"
#include "scene/SoundSourceArray.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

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

/** Finite, and zero rather than subnormal: what every float read from a block must be. */
bool normalOrZero (float f)
{
    const int kind = std::fpclassify (f);
    return kind == FP_NORMAL || kind == FP_ZERO;
}

/** Of unit length: a stored direction weighs every path it is on, so a longer one would amplify. */
bool isUnit (const Vector3d& v)
{
    return std::abs (std::sqrt ((double) v.dot (v)) - 1.0) < 1.0e-5;
}

/** An array turns only about the vertical: its direction is horizontal and of unit length. */
bool isUnitArrayDirection (const Vector3d& v)
{
    return v.z == 0.0f && isUnit (v);
}

/** Whatever a reader accepted writes back to a block that reads again to the same value. */
template <typename Value>
void requireStableRoundTrip (const Value& value)
{
    Value again;
    again.loadFromVar (value.toVar());
    require (again.toVar() == value.toVar());
}

// ---- Rendering --------------------------------------------------------------------------------------

constexpr int renderRate = 48000;
constexpr int renderBlock = 64;
/** Pairs, channels and routings rendered per input: enough to reach every kind of value. */
constexpr int maxRendered = 8;
/** The largest gain the instance puts on the direct signal (+12 dB). */
constexpr float loudestDirectGain = 3.981072f;
const StageDimensions stage{20.0, 23.0, 10.0, 8.5};

const PlaybackConfiguration& renderConfiguration()
{
    static const PlaybackConfiguration configuration (renderRate, 2, 2, renderBlock);
    return configuration;
}

/** Two channels of noise between -1 and 1, the same for every input. */
const juce::AudioBuffer<float>& noise()
{
    static const juce::AudioBuffer<float> buffer = []
    {
        juce::AudioBuffer<float> b (2, renderBlock);
        juce::Random random (1234);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < renderBlock; ++i)
                b.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
        return b;
    }();
    return buffer;
}

void requireFinite (const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        require (std::isfinite (samples[i]));
}

/** Each channel of the mixer as MicrophoneMixer mixes a microphone: its gains from the gain law, ramped
    in from silence over the block, onto the noise. */
void renderMixer (const MicrophoneMixerParameters& mixer)
{
    float out[2][renderBlock] = {};
    for (int c = 0; c < juce::jmin (maxRendered, mixer.channels.size()); ++c)
    {
        float gains[2];
        mixer.channels.getReference (c).calculateGains (gains[0], gains[1]);
        for (int side = 0; side < 2; ++side)
        {
            require (std::isfinite (gains[side]));
            SmoothValue ramp{};
            ramp.rate = (float) renderBlock;
            ramp.setTarget (gains[side]);
            const float* in = noise().getReadPointer (0);
            for (int i = 0; i < renderBlock; ++i)
                out[side][i] += in[i] * ramp.nextValue();
        }
    }
    requireFinite (out[0], renderBlock);
    requireFinite (out[1], renderBlock);
}

/** A source or capsule placed on the stage: its array's reference point kept on the stage, the
    element's offset and direction turned with the array. */
struct Placed
{
    Point3d position;
    Vector3d direction;
};

template <typename Array, typename Element>
Placed place (const Array& array, const Element& element)
{
    const ArrayRotation rotation (array.direction);
    return {rotation.toStage (array.getPosition (stage), element.offset),
            rotation.rotate (element.direction)};
}

/** The direct sound of one source and capsule through the engine's generator at its loudest gain. */
void renderDirectSignal (const SoundSource& source, Placed s, const Microphone& capsule, const Placed& m)
{
    // As SoundSourceManager::buildFrame makes the direct path: the source's direction normalised, the
    // capsule's as turned.
    if (const float l = std::sqrt (s.direction.dot (s.direction)); l > 0.0f)
        s.direction = s.direction * (1.0f / l);
    const Vector3d v = m.position - s.position;
    const float distance = std::sqrt (v.dot (v));
    const Vector3d u = distance > 0.0f ? v * (1.0f / distance) : Vector3d{};

    ReflectionRenderSet set;
    set.source = source;
    set.microphone = capsule;
    ReflectionPath path;
    path.distance = distance;
    path.sourceCos = s.direction.dot (u);
    path.micCos = -m.direction.dot (u);
    set.paths.push_back (path);

    SingleChannelDirectSignalGenerator generator;
    generator.configuration = renderConfiguration();
    generator.initialize();
    generator.setGain (loudestDirectGain);
    generator.setParameters (set, 0);
    generator.releaseResources();

    float out[renderBlock] = {};
    generator.processInto (noise().getReadPointer (0), out, renderBlock);
    require (std::isfinite (generator.getBaseGain()));
    requireFinite (out, renderBlock);
}

void renderArrays (const MicrophoneArray& microphones, const SoundSourceArray& sources)
{
    int rendered = 0;
    for (const auto& source : sources.sources)
        for (const auto& capsule : microphones.microphones)
        {
            if (rendered++ == maxRendered)
                return;
            renderDirectSignal (source, place (sources, source), capsule, place (microphones, capsule));
        }
}

/** The routing's room inputs from the noise, through the room simulator's input router. */
void renderRouting (const RoomSimulatorRouting& routing)
{
    SoundSourceRenderBuffer frame;
    frame.routing = routing;
    RoomSimulatorInputRouter router;
    router.configuration = renderConfiguration();
    router.initialize();
    router.initializeRenderSetup (frame);
    router.routeInput (noise(), renderBlock);
    for (int i = 0; i < juce::jmin (maxRendered, router.getNumRoutings()); ++i)
        if (const float* in = router.getRoomInput (i))
            requireFinite (in, renderBlock);
}

SoundSourceArray defaultSources()
{
    SoundSourceArray s;
    s.makeSingleSoundSource (SoundSourceArray::defaultDirectivity);
    return s;
}
} // namespace

// ---- Structure-aware mutations ----------------------------------------------------------------------

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace
{
void putInt32 (uint8_t* at, juce::int32 v)
{
    const auto bits = juce::ByteOrder::swapIfBigEndian ((juce::uint32) v);
    std::memcpy (at, &bits, 4);
}

/** Where the reader the first byte picks keeps a count, its records' size and its first direction (all
    offsets into the block, after that byte); zero sizes for readers without counts. */
struct Layout
{
    size_t countAt = 0, recordSize = 0, firstRecordAt = 0, arrayDirectionAt = 0, recordDirectionAt = 0;
    int limit = 0;
};

Layout layoutOf (int reader)
{
    switch (reader)
    {
    case 0:
        return {32, MicrophoneArray::capsuleBlockSize, 36, 20, 12, SceneLimits::maxCapsules};
    case 1:
        return {29, SoundSourceArray::sourceBlockSize, 33, 17, 12, SceneLimits::maxSoundSources};
    case 4:
        return {4, 8, 8, 0, 0, SceneLimits::maxMicrophoneLevels};
    default:
        return {};
    }
}
} // namespace

// Half of the mutations are libFuzzer's own; the rest edit what the blocks' readers bound: a count set
// near the scene's limit (or far beyond) with as many records as it claims behind it, a record count cut
// at a record's edge, or a direction scaled to no length, a tiny one or a huge one.
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    juce::Random random ((juce::int64) seed);
    if (size < 2 || random.nextBool())
        return LLVMFuzzerMutate (data, size, maxSize);

    const auto layout = layoutOf (data[0] % 5);
    if (layout.recordSize == 0)
        return LLVMFuzzerMutate (data, size, maxSize);

    uint8_t* block = data + 1;
    size_t n = size - 1;
    const size_t maxN = maxSize - 1;
    switch (random.nextInt (3))
    {
    case 0:
    {
        const juce::int32 counts[] = {
            layout.limit - 1, layout.limit, layout.limit + 1, 2 * layout.limit, 16384, 0x7fffffff, -1, 0};
        const auto count = counts[random.nextInt ((int) std::size (counts))];
        if (n < layout.countAt + 4)
            return LLVMFuzzerMutate (data, size, maxSize);
        putInt32 (block + layout.countAt, count);
        // Records behind the count, copies of the first when there is one, so that only the count
        // decides how many there are.
        const size_t wanted = layout.firstRecordAt + (size_t) juce::jlimit (0, 64, count) * layout.recordSize;
        const size_t newN = juce::jmin (maxN, juce::jmax (n, wanted));
        for (size_t i = n; i < newN; ++i)
            block[i] = n > layout.firstRecordAt + layout.recordSize
                           ? block[layout.firstRecordAt + (i - layout.firstRecordAt) % layout.recordSize]
                           : (uint8_t) random.nextInt (256);
        n = newN;
        break;
    }
    case 1:
        n = juce::jmin (n, layout.firstRecordAt + (size_t) random.nextInt (4) * layout.recordSize
                               + (size_t) random.nextInt ((int) layout.recordSize));
        break;
    default:
    {
        const float scales[] = {0.0f, 1.0e-30f, 1.0e-3f, -1.0f, 1.0e4f, 3.0e38f};
        const float scale = scales[random.nextInt ((int) std::size (scales))];
        const size_t at = layout.arrayDirectionAt != 0 && random.nextBool()
                              ? layout.arrayDirectionAt
                              : layout.firstRecordAt + layout.recordDirectionAt;
        if (layout.recordDirectionAt == 0 || n < at + 12)
            return LLVMFuzzerMutate (data, size, maxSize);
        for (size_t k = 0; k < 3; ++k)
        {
            float f;
            std::memcpy (&f, block + at + 4 * k, 4);
            f *= scale;
            std::memcpy (block + at + 4 * k, &f, 4);
        }
        break;
    }
    }
    return n + 1;
}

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
        // A damaged block reads as the default array, of two capsules.
        require ((size_t) a.microphones.size() <= juce::jmax ((size_t) 2, n < 36 ? 0 : (n - 36) / 32 + 1));
        require (a.microphones.size() <= SceneLimits::maxCapsules);
        require (finite (a.position) && finite (a.direction) && isUnitArrayDirection (a.direction));
        for (const auto& m : a.microphones)
            require (finite (m.offset) && finite (m.direction) && isUnit (m.direction)
                     && m.directivity.value >= 0.0f && m.directivity.value <= 1.0f
                     && normalOrZero (m.directivity.value));
        require (finite (a.getPosition ({50.0, 50.0, 10.0, 20.0})));
        requireStableRoundTrip (a);
        renderArrays (a, defaultSources());
        break;
    }
    case 1:
    {
        SoundSourceArray s;
        s.loadFromVar (block);
        require ((size_t) s.sources.size() <= (n < 33 ? 1 : (n - 33) / 28 + 1));
        require (s.sources.size() <= SceneLimits::maxSoundSources);
        require (finite (s.position) && finite (s.direction) && isUnitArrayDirection (s.direction));
        for (const auto& src : s.sources)
            require (finite (src.offset) && finite (src.direction) && isUnit (src.direction)
                     && src.directivity.value >= 0.0f && src.directivity.value <= 1.0f
                     && normalOrZero (src.directivity.value));
        requireStableRoundTrip (s);
        renderArrays (MicrophoneArray::createDefault(), s);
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
        require (m.channels.size()
                 == (channels.size() <= SceneLimits::maxMixerChannels ? channels.size() : 0));
        for (const auto& c : m.channels)
            require (normalOrZero (c.gainDb) && c.gainDb <= MixerChannelParameters::maxGainDb
                     && normalOrZero (c.pan) && c.pan >= 0.0f && c.pan <= 1.0f && c.anySoloed == m.anySoloed);
        renderMixer (m);
        break;
    }
    case 3:
    {
        RoomSimulatorSetup s;
        s.loadFromVar (block);
        require (std::isfinite (s.reverbSetupValue) && std::fpclassify (s.reverbSetupValue) != FP_SUBNORMAL);
        break;
    }
    default:
    {
        RoomSimulatorRouting r;
        r.loadFromVar (block);
        require ((size_t) (r.microphoneLevels.size() + r.sourceLevels.size()) <= n / 8 + 2);
        require (r.activeRoutings.size() <= r.microphoneLevels.size() * r.sourceLevels.size());
        require (r.microphoneLevels.size() <= SceneLimits::maxMicrophoneLevels
                 && r.sourceLevels.size() <= SceneLimits::maxSourceLevels
                 && r.activeRoutings.size() <= SceneLimits::maxRoutings);
        for (const auto& l : r.microphoneLevels)
            require (normalOrZero (l.left) && normalOrZero (l.right));
        for (const auto& l : r.sourceLevels)
            require (normalOrZero (l.left) && normalOrZero (l.right));
        for (const auto& a : r.activeRoutings)
            require (std::isfinite (a.left) && std::isfinite (a.right));
        renderRouting (r);
        break;
    }
    }
    return 0;
}
