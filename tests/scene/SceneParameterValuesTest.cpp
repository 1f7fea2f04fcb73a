/*
 * Checks that the scene's stored parameter values (mixer channels, room simulator setup and
 * routing, and microphone and source arrays) read back bounded and finite from malformed vars, and
 * round-trip when written. Each test builds a juce::var by hand, either as raw bytes or as a mixer
 * channel written field by field. It loads that var into an object pre-filled with other values
 * and compares every field against a table of cases. The cases pin down a few outcomes: empty or
 * foreign values give defaults, and short blocks read their missing bytes as zero. Non-finite or
 * subnormal numbers are replaced, and counts beyond SceneLimits make the whole value read as none
 * or as damaged.
 */
#include "dsp/PanLaw.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"
#include "scene/RoomSimulatorRouting.h"
#include "scene/RoomSimulatorSetup.h"
#include "scene/SceneLimits.h"
#include "scene/SoundSourceArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
// Appends the first byte of each int's storage, which is its low byte on a little-endian host, so
// values 0 to 255 land in the block as written.
juce::var block (std::initializer_list<int> bytes)
{
    juce::MemoryBlock b;
    for (int x : bytes)
        b.append (&x, 1);
    return juce::var (b);
}

// Writes one channel in its stored layout: gain and pan as floats, then solo and mute as one byte
// each; anySoloed has no place in it.
juce::var mixerChannel (float gainDb, float pan, int solo, int mute)
{
    juce::MemoryOutputStream out;
    out.writeFloat (gainDb);
    out.writeFloat (pan);
    out.writeByte ((char) solo);
    out.writeByte ((char) mute);
    return juce::var (out.getMemoryBlock());
}

// Reinterprets a bit pattern as a float so that tests can name exact subnormals and other values
// no literal spells; memcpy keeps within the aliasing rules that a pointer cast would break.
float floatFromBits (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

// Wraps elements into an array var, the form loadFromVar takes for a list of channels.
juce::var arrayOf (std::initializer_list<juce::var> elements)
{
    return juce::var (juce::Array<juce::var> (elements));
}
} // namespace

TEST (MicrophoneMixerParameters, ReadsChannelsAndSpreadsTheSoloState)
{
    struct Case
    {
        const char* name;
        juce::var value;
        // Each channel's five fields in brace order: gain, pan, solo, mute, anySoloed.
        std::vector<MixerChannelParameters> expected;
    };
    // The channel that every unreadable element reads as.
    const auto def = MixerChannelParameters::Default;
    // The rows show the bounds: gain is capped at 100 dB but not floored (-1e30 stays), and pan is
    // clamped to 0..1. A four-byte element gives its gain and zeros for the rest, and in the solo
    // case both channels carry anySoloed while only the second has solo.
    const Case cases[] = {
        {"empty value", juce::var(), {}},
        {"not an array", juce::var ("text"), {}},
        {"solo on the second",
         arrayOf ({mixerChannel (-3.0f, 0.0f, 0, 1), mixerChannel (2.0f, 1.0f, 1, 0)}),
         {{-3.0f, 0.0f, false, true, true}, {2.0f, 1.0f, true, false, true}}},
        {"empty and foreign elements are default channels",
         arrayOf ({juce::var(), juce::var (5)}),
         {def, def}},
        {"short element reads zeros",
         arrayOf ({block ({0, 0, 0xc0, 0x3f})}),
         {{1.5f, 0.0f, false, false, false}}},
        {"NaN gain and pan read as default",
         arrayOf ({mixerChannel (std::nanf (""), std::nanf (""), 0, 0)}),
         {def}},
        {"infinite gain and pan read as default",
         arrayOf ({mixerChannel (std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 0, 0)}),
         {def}},
        // A few flipped bits make a pan or gain subnormal: read as zero, so that no denormal reaches the
        // pan law. The pan is hard left then, as the value nearly was.
        {"subnormal gain and pan read as zero",
         arrayOf ({mixerChannel (floatFromBits (0x00000123), floatFromBits (0x007fffff), 0, 0),
                   mixerChannel (floatFromBits (0x80000001), floatFromBits (0x00000001), 0, 0)}),
         {{0.0f, 0.0f, false, false, false}, {0.0f, 0.0f, false, false, false}}},
        {"gain above 100 dB and pan beyond the sides are bounded",
         arrayOf ({mixerChannel (1000.0f, 7.0f, 0, 0), mixerChannel (-1.0e30f, -7.0f, 0, 0)}),
         {{100.0f, 1.0f, false, false, false}, {-1.0e30f, 0.0f, false, false, false}}},
    };
    for (const auto& c : cases)
    {
        MicrophoneMixerParameters m;
        // Four channels are set first, so each case also shows that loading replaces the count,
        // down to zero for an empty value.
        m.setNumChannels (4);
        m.loadFromVar (c.value);
        ASSERT_EQ ((size_t) m.channels.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (m.channels[(int) i], c.expected[i]) << c.name << " channel " << i;
        // The mixer's flag must be true exactly when some expected channel is soloed, so it is
        // worked out again on every load.
        EXPECT_EQ (m.anySoloed,
                   std::any_of (c.expected.begin(), c.expected.end(), [] (auto& x) { return x.solo; }));
    }

    // Growing a soloed mixer to three channels tells the new channel of the solo too.
    MicrophoneMixerParameters m;
    // cases[2] holds two channels with the second soloed; the third channel added afterwards must
    // learn anySoloed from the mixer while its own solo stays off.
    m.loadFromVar (cases[2].value);
    m.setNumChannels (3);
    EXPECT_TRUE (m.channels[2].anySoloed);
    EXPECT_FALSE (m.channels[2].solo);
}

TEST (MicrophoneMixerParameters, ChannelBlockLayoutAndWriteAlwaysNotifies)
{
    // The expected ten bytes are the two floats followed by the solo and mute bytes, in the order
    // mixerChannel writes them, so the block must match byte for byte.
    const auto bytes = *MixerChannelParameters{-6.0f, 0.25f, true, false, true}.toVar().getBinaryData();
    const juce::uint8 expected[] = {0x00, 0x00, 0xc0, 0xc0, 0x00, 0x00, 0x80, 0x3e, 0x01, 0x00};
    ASSERT_EQ (bytes.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (bytes.getData(), expected, sizeof (expected)), 0);

    // The using declaration makes watch public so the test can register the one id whose changes
    // it counts.
    struct CountingListener : ParameterListener
    {
        using ParameterListener::watch;
        int calls = 0;
        void parameterChanged() override { ++calls; }
    };
    // Default parameters are set up before the mixer parameter is registered in a fresh set with
    // the default slots, and the listener watches only that parameter's id.
    ZOL::setupDefaultParameters();
    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    set.registerParameter (ZOL::MicrophoneMixer::Parameters);
    CountingListener listener;
    listener.watch (ZOL::MicrophoneMixer::Parameters.id);
    set.addListener (&listener);

    MicrophoneMixerParameters m;
    m.setNumChannels (2);
    m.channels.getReference (1).pan = 0.75f;
    // Even with dontSendNotification, the write must reach the listener exactly once.
    m.writeToPluginParameters (set, juce::dontSendNotification);
    EXPECT_EQ (listener.calls, 1);

    MicrophoneMixerParameters back;
    // Reading back from the same set gives equal channels, including the pan of 0.75 on channel 1.
    back.readFromPluginParameters (set);
    EXPECT_EQ (back.channels, m.channels);
}

TEST (RoomSimulatorSetup, ReadsDefaultsShortBlocksAndRoundTrips)
{
    struct Case
    {
        const char* name;
        juce::var value;
        // Fields in brace order: three flags, then a double.
        RoomSimulatorSetup expected;
    };
    // Bytes past a block's end read as false or zero. With two bytes, only the first flag comes
    // from the block; with ten, the double is cut short and reads 0. A non-zero flag byte such as
    // 2 reads as true. A NaN or subnormal double reads 0, and an empty or non-binary value gives
    // three flags on and 0.
    const Case cases[] = {
        {"empty value", juce::var(), {true, true, true, 0.0}},
        {"not a block", juce::var (1.5), {true, true, true, 0.0}},
        {"two bytes", block ({1, 0}), {true, false, false, 0.0}},
        {"double cut short", block ({0, 1, 1, 0, 0, 0, 0, 0, 0, 0xf0}), {false, true, true, 0.0}},
        {"NaN double", block ({1, 1, 1, 0, 0, 0, 0, 0, 0, 0xf8, 0x7f}), {true, true, true, 0.0}},
        {"subnormal double", block ({1, 1, 1, 0x23, 0x01, 0, 0, 0, 0, 0, 0x80}), {true, true, true, 0.0}},
        {"full block", block ({0, 2, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}), {false, true, false, 1.0}},
    };
    for (const auto& c : cases)
    {
        // Every field starts away from all expected values, 9.0 included, so a field the load
        // skips would show.
        RoomSimulatorSetup s{false, false, false, 9.0};
        s.loadFromVar (c.value);
        EXPECT_EQ (s, c.expected) << c.name;
    }

    const RoomSimulatorSetup s{true, false, true, -0.125};
    // toVar writes exactly blockSize bytes, and reading them back reproduces every field, the
    // negative double too.
    ASSERT_EQ (s.toVar().getBinaryData()->getSize(), RoomSimulatorSetup::blockSize);
    RoomSimulatorSetup back;
    back.loadFromVar (s.toVar());
    EXPECT_EQ (back, s);
}

TEST (RoomSimulatorRouting, ActiveRoutingsByPairWithAnyInput)
{
    struct Case
    {
        const char* name;
        std::vector<RoutingLevels> sources, microphones;
        // Source index, microphone index, then the product of the pair's first components and the
        // product of their second components.
        std::vector<ActiveRouting> expected;
    };
    // A pair whose two products are both zero is left out, like source {1, 1} with microphone {0,
    // 0}; one non-zero product keeps it. Weights: 0.5 x 0.5 = 0.25 and 2 x 0.25 = 0.5.
    const Case cases[] = {
        {"one source to three microphones", {{1, 1}}, {{1, 0}, {0, 1}, {0, 0}}, {{0, 0, 1, 0}, {0, 1, 0, 1}}},
        {"two sources crossed", {{1, 0}, {0, 1}}, {{1, 0}, {0, 1}}, {{0, 0, 1, 0}, {1, 1, 0, 1}}},
        {"weights multiply", {{0.5f, 2}}, {{0.5f, 0.25f}}, {{0, 0, 0.25f, 0.5f}}},
        {"no microphones", {{1, 1}}, {}, {}},
    };
    for (const auto& c : cases)
    {
        RoomSimulatorRouting r;
        // A stale entry shows that updateActiveRoutings clears the list before filling it.
        r.activeRoutings.add ({9, 9, 9, 9});
        for (auto l : c.sources)
            r.sourceLevels.add (l);
        for (auto l : c.microphones)
            r.microphoneLevels.add (l);
        r.updateActiveRoutings();
        ASSERT_EQ ((size_t) r.activeRoutings.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (r.activeRoutings[(int) i], c.expected[i]) << c.name << " entry " << i;
    }
}

TEST (RoomSimulatorRouting, BlockRoundTripKeepsInputCountAndBoundsCounts)
{
    RoomSimulatorRouting r;
    // Stored as 1 while a fresh object has 2, so the round trip shows the count is written but not
    // read.
    r.numInputChannels = 1;
    r.microphoneLevels.add ({1.0f, 0.0f});
    r.microphoneLevels.add ({0.0f, 1.0f});
    r.sourceLevels.add ({0.5f, 0.5f});

    const auto bytes = *r.toVar().getBinaryData();
    // The input count int, the microphone count int, two microphones of two floats, the source
    // count int and one source of two floats: 4 + 4 + 16 + 4 + 8 bytes.
    ASSERT_EQ (bytes.getSize(), 4u + 4u + 16u + 4u + 8u);
    // writeInt stores little-endian, so byte 0 carries the input count of 1.
    EXPECT_EQ (static_cast<const juce::uint8*> (bytes.getData())[0], 1);

    RoomSimulatorRouting back; // numInputChannels 2: the stored count is not taken over
    back.loadFromVar (r.toVar());
    EXPECT_EQ (back.numInputChannels, 2);
    EXPECT_EQ (back.microphoneLevels, r.microphoneLevels);
    EXPECT_EQ (back.sourceLevels, r.sourceLevels);
    // Two microphones times one source give two routings, so loading also rebuilds the active
    // routings.
    EXPECT_EQ (back.activeRoutings.size(), 2);

    // A level list is held to the scene's limit before the two lists are multiplied into routings;
    // beyond it (16384 x 16384 levels once asked for gigabytes) the block is damaged: a new routing.
    // A count within the limit is bounded by the levels the block holds.
    struct Case
    {
        const char* what;
        // Counts as written in the block; the stored fields say how many level pairs actually
        // follow.
        juce::int32 microphoneCount, sourceCount;
        int storedMicrophones, storedSources;
        int expectedMicrophones, expectedSources; // -1: damaged
    };
    constexpr int maxMics = SceneLimits::maxMicrophoneLevels, maxSources = SceneLimits::maxSourceLevels;
    const Case cases[] = {
        {"both lists at the limit", maxMics, maxSources, maxMics, maxSources, maxMics, maxSources},
        {"microphone levels beyond", maxMics + 1, 1, maxMics + 1, 1, -1, -1},
        {"source levels beyond", 1, maxSources + 1, 1, maxSources + 1, -1, -1},
        {"16384 x 16384 levels", 16384, 16384, 16384, 16384, -1, -1},
        {"a count of 1e9 with one level", 1000000000, 0, 1, 0, -1, -1},
        {"a count within the limit, fewer levels stored", maxMics, 0, 1, 0, 1, 0},
    };
    for (const auto& c : cases)
    {
        juce::MemoryOutputStream out;
        // Each microphone pair is written as 1 and infinity, so the reader must turn the infinite
        // level into 0, checked below as {1, 0}.
        out.writeInt (2);
        out.writeInt (c.microphoneCount);
        for (int i = 0; i < c.storedMicrophones; ++i)
            for (float f : {1.0f, std::numeric_limits<float>::infinity()})
                out.writeFloat (f);
        // The source count is left out when fewer microphone pairs are stored than counted and no
        // sources are wanted; such a block ends after its last pair, as in the 1e9 case, which
        // stops after one pair.
        if (c.storedMicrophones == c.microphoneCount || c.sourceCount != 0)
        {
            out.writeInt (c.sourceCount);
            for (int i = 0; i < c.storedSources; ++i)
                for (float f : {1.0f, 1.0f})
                    out.writeFloat (f);
        }

        RoomSimulatorRouting read;
        // A pair added beforehand must vanish on a damaged block, which the branch below checks
        // with all three lists empty.
        read.microphoneLevels.add ({1.0f, 1.0f});
        read.loadFromVar (juce::var (out.getMemoryBlock()));
        if (c.expectedMicrophones < 0)
        {
            EXPECT_TRUE (read.microphoneLevels.isEmpty() && read.sourceLevels.isEmpty()
                         && read.activeRoutings.isEmpty())
                << c.what;
            continue;
        }
        ASSERT_EQ (read.microphoneLevels.size(), c.expectedMicrophones) << c.what;
        EXPECT_EQ (read.sourceLevels.size(), c.expectedSources) << c.what;
        EXPECT_EQ (read.microphoneLevels[0], (RoutingLevels{1.0f, 0.0f})) << c.what;
        // One stored microphone and no sources in the last case give 1 x 0 = 0 routings.
        EXPECT_LE (read.activeRoutings.size(), SceneLimits::maxRoutings) << c.what;
        EXPECT_EQ (read.activeRoutings.size(), c.expectedMicrophones * c.expectedSources) << c.what;
    }
}

TEST (MicrophoneMixerParameters, MoreChannelsThanAnArrayCanHaveReadAsNone)
{
    // At the limit every element is read; one element beyond, or 100000, reads no channels at all
    // rather than a truncated list, even though two were set beforehand.
    for (const int n : {SceneLimits::maxMixerChannels, SceneLimits::maxMixerChannels + 1, 100000})
    {
        juce::Array<juce::var> channels;
        for (int i = 0; i < n; ++i)
            channels.add (mixerChannel (-3.0f, 0.5f, 0, 0));
        MicrophoneMixerParameters mixer;
        mixer.setNumChannels (2);
        mixer.loadFromVar (juce::var (channels));
        EXPECT_EQ (mixer.channels.size(), n <= SceneLimits::maxMixerChannels ? n : 0) << n << " channels";
    }
}

TEST (MixerChannelParameters, GainsOfEveryStoredChannelAreFinite)
{
    // Each of these played Inf or NaN, or would have: the pan law took the denormal pan.
    const juce::uint32 pans[] = {0x00000001, 0x00000123, 0x007fffff, 0x80000123,
                                 0x7f800000, 0x7fc00000, 0x7f7fffff};
    // Seven pans times seven gains give 49 channels read through fromVar, and each must yield
    // finite gains and no subnormal field.
    const juce::uint32 gains[] = {0x00000000, 0x00000123, 0x7f800000, 0xff800000,
                                  0x7fc00000, 0x7f7fffff, 0xff7fffff};
    for (auto pan : pans)
        for (auto gain : gains)
        {
            const auto c = MixerChannelParameters::fromVar (
                mixerChannel (floatFromBits (gain), floatFromBits (pan), 0, 0));
            float left = -1.0f, right = -1.0f;
            c.calculateGains (left, right);
            EXPECT_TRUE (std::isfinite (left) && std::isfinite (right)) << std::hex << gain << " " << pan;
            EXPECT_TRUE (std::fpclassify (c.pan) != FP_SUBNORMAL
                         && std::fpclassify (c.gainDb) != FP_SUBNORMAL);
        }

    // Valid channels keep their gains: hard left at 0 dB is the raised full side on the left only.
    float left = 0.0f, right = 0.0f;
    MixerChannelParameters{0.0f, 0.0f, false, false, false}.calculateGains (left, right);
    // Pan 0 is hard left: the left gain is the pan law's value at 1.0 and the right gain is
    // exactly 0.
    EXPECT_EQ (left, MixerChannelParameters::panLaw.calculateValue (1.0f));
    EXPECT_EQ (right, 0.0f);
}

TEST (SceneArrays, DirectivitiesReadWithinOmnidirectionalToFigureEightAndSubnormalsAsZero)
{
    // Stored directivity -> read directivity; a share outside [0, 1] multiplied both ends of every path.
    const std::pair<float, float> cases[] = {
        {0.0f, 0.0f},
        {0.25f, 0.25f},
        {0.5f, 0.5f},
        {1.0f, 1.0f},
        {1.5f, 1.0f},
        {1.0e4f, 1.0f},
        {-0.5f, 0.0f},
        {-3.0e38f, 0.0f},
        {floatFromBits (0x00000123), 0.0f},
        {std::numeric_limits<float>::infinity(), 0.0f},
    };
    // Values above 1 read as 1 and values below 0 read as 0, but infinity and subnormals read as 0
    // rather than being clamped to 1.
    for (const auto& [stored, expected] : cases)
    {
        SCOPED_TRACE (stored);
        auto mics = MicrophoneArray::createDefault();
        mics.microphones.getReference (0).directivity = stored;
        // A subnormal offset on the same capsule must read as 0, as the subnormal source position
        // must below.
        mics.microphones.getReference (0).offset = {floatFromBits (0x00000123), 0.0f, 0.0f};
        MicrophoneArray readMics;
        // The default array has two capsules (asserted next); only the first is altered, so the
        // second must come back unchanged.
        readMics.loadFromVar (mics.toVar());
        ASSERT_EQ (readMics.microphones.size(), 2);
        EXPECT_EQ (readMics.microphones[0].directivity.value, expected);
        EXPECT_EQ (readMics.microphones[0].offset.x, 0.0f);
        EXPECT_EQ (readMics.microphones[1], mics.microphones[1]) << "the valid capsule is read as stored";

        SoundSourceArray sources;
        // The same stored directivity goes through the source array's reader via its single
        // source.
        sources.makeSingleSoundSource (stored);
        sources.position.x = floatFromBits (0x80000001);
        SoundSourceArray readSources;
        readSources.loadFromVar (sources.toVar());
        ASSERT_EQ (readSources.sources.size(), 1);
        EXPECT_EQ (readSources.sources[0].directivity.value, expected);
        EXPECT_EQ (readSources.position.x, 0.0f);
    }
}
