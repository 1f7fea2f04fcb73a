/*
 * Tests how PluginParameters writes its values to a stream and reads them back. A block is a
 * four-byte little-endian count, then for each value its four-byte identifier and the value in
 * juce::var stream form. The helpers build the expected bytes by hand from that layout, so the
 * writer is checked against the format and not against itself. The tests cover the exact bytes of
 * each kind, the two-byte length of long text, the fixed order of the ZOL default sets, reads that
 * skip unknown identifiers, the notification modes, and skipping a block that is unchanged since
 * it was last applied.
 */
#include "parameters/FourCC.h"
#include "framework/CallbackListener.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes hex (const char* text)
{
    Bytes out;
    juce::MemoryBlock block;
    block.loadFromHexString (text);
    out.assign (static_cast<const juce::uint8*> (block.getData()),
                static_cast<const juce::uint8*> (block.getData()) + block.getSize());
    return out;
}

// Packs the first character into the top byte; 'Test' becomes 0x54657374, stored little-endian as
// 74 73 65 54. Each char is cast through uint8 so that values above 0x7F do not sign-extend.
int idOf (const char* code)
{
    return (int) (((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
                  | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3]);
}

void append (Bytes& out, const Bytes& more)
{
    out.insert (out.end(), more.begin(), more.end());
}

void appendInt32 (Bytes& out, juce::uint32 v)
{
    // The least significant byte comes first, as in the block's count and identifiers.
    for (int i = 0; i < 4; ++i)
        out.push_back ((juce::uint8) (v >> (8 * i)));
}

// The stream form of the kinds a default can have, written out from the byte layout (not by JUCE).
Bytes encode (const juce::var& v)
{
    Bytes out;
    if (v.isVoid())
        return {0x00};
    if (v.isBool())
        return {0x01, 0x01, (juce::uint8) ((bool) v ? 0x02 : 0x03)};
    if (v.isInt())
    {
        out = {0x01, 0x05, 0x01};
        appendInt32 (out, (juce::uint32) (int) v);
        return out;
    }
    if (v.isDouble())
    {
        const double d = v;
        juce::uint64 bits;
        // The copy takes the double's raw bits without converting them.
        std::memcpy (&bits, &d, 8);
        out = {0x01, 0x09, 0x04};
        for (int i = 0; i < 8; ++i)
            out.push_back ((juce::uint8) (bits >> (8 * i)));
        return out;
    }
    // Every kind not handled above is written as text.
    const auto utf8 = v.toString().toStdString();
    const auto length = utf8.size() + 2;
    // The length must fit in the one length byte written below.
    EXPECT_LT (length, 256u);
    out = {0x01, (juce::uint8) length, 0x05};
    out.insert (out.end(), utf8.begin(), utf8.end());
    out.push_back (0);
    return out;
}

Bytes writeBlock (const PluginParameters& set)
{
    juce::MemoryOutputStream out;
    set.writeValuesToStream (out);
    auto* data = static_cast<const juce::uint8*> (out.getData());
    return Bytes (data, data + out.getDataSize());
}

// Gives a Parameter whose id is the code's fourCC and whose default is defaultValue, with the
// remaining fields fixed.
Parameter descriptor (const char (&code)[5], const juce::var& defaultValue)
{
    return {fourCC (code), defaultValue, 0.0, 0.0, code, {}, false, 1.0f};
}

struct StreamTest : public ::testing::Test
{
    // Runs once, before any test in the suite.
    static void SetUpTestSuite() { ZOL::setupDefaultParameters(); }
};
} // namespace

TEST_F (StreamTest, EveryValueKindHasItsExactBytesAndReadsBackAsTheSameKind)
{
    juce::MemoryBlock twoBytes ("\xAA\xBB", 2);
    juce::MemoryBlock oneByte ("\xAA", 1);
    const juce::var arrayValue (juce::Array<juce::var>{juce::var (oneByte), juce::var (2)});

    struct Case
    {
        const char* what;
        juce::var value;
        Bytes expected;
    };
    // Each expected value holds the length, the marker and the payload: double 1.5 has length 9,
    // marker 4 and its eight IEEE bytes, low byte first; empty text has length 2, marker 5 and
    // only the zero.
    const Case cases[] = {
        {"double 0.0", 0.0, hex ("010904 0000000000000000")},
        {"double 1.5", 1.5, hex ("010904 000000000000F83F")},
        {"int -1", -1, hex ("010501 FFFFFFFF")},
        {"true", true, hex ("010102")},
        {"false", false, hex ("010103")},
        {"text", "Unnamed", hex ("010905 556E6E616D656400")},
        {"empty text", juce::String(), hex ("010205 00")},
        {"two-byte character", juce::String::fromUTF8 ("\xC3\xA9"), hex ("010405 C3A900")},
        {"void", juce::var(), hex ("00")},
        {"int64", (juce::int64) 0x0102030405060708LL, hex ("010906 0807060504030201")},
        {"block of bytes", twoBytes, hex ("010308 AABB")},
        // compressed count 2, then a one-byte block and an int; 13 bytes after the marker
        {"array", arrayValue, hex ("010E07 0102 010208AA 01050102000000")},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto d = descriptor ("Test", c.value);
        PluginParameters written (nullptr, PluginParameters::defaultSlots);
        written.registerParameter (d);

        Bytes expected = hex ("01000000 74736554"); // one entry, 'Test' little-endian
        append (expected, c.expected);
        const auto bytes = writeBlock (written);
        EXPECT_EQ (bytes, expected);

        PluginParameters read (nullptr, PluginParameters::defaultSlots);
        // This reader's default is text, so matching bytes show that reading keeps the kind that
        // was written instead of converting to the default's kind.
        read.registerParameter (descriptor ("Test", "something else"));
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        EXPECT_TRUE (read.readValuesFromStream (in, ParameterSaver::notifyNone));
        // The read stopped exactly at the end of the block.
        EXPECT_TRUE (in.isExhausted());
        EXPECT_EQ (writeBlock (read), expected); // same kind, same payload
    }
}

TEST_F (StreamTest, LongTextUsesATwoByteLength)
{
    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    set.registerParameter (descriptor ("Test", juce::String::repeatedString ("a", 300)));
    const auto bytes = writeBlock (set);
    // 302 = 0x012E: two magnitude bytes, least significant first
    const Bytes head = hex ("01000000 74736554 022E0105");
    // The 300 characters and the terminating zero make up the 301 bytes after the head.
    ASSERT_EQ (bytes.size(), head.size() + 301);
    EXPECT_TRUE (std::equal (head.begin(), head.end(), bytes.begin()));
    EXPECT_EQ (bytes.back(), 0);
}

TEST_F (StreamTest, DefaultBlocksListTheirValuesInSlotOrder)
{
    using namespace ZOL;
    struct Case
    {
        const char* what;
        std::vector<const Parameter*> registrations;
        std::vector<const char*> expectedOrder;
    };
    // The written order is neither the registration order nor alphabetical. Instance registers
    // Preset twice yet expects 22 codes for its 23 registrations, so an identifier registered
    // again is written only once.
    const Case cases[] = {
        {"instance",
         {&PluginInstance::PositionIndex,
          &PluginInstance::Preset,
          &PluginInstance::Name,
          &PluginInstance::Renamed,
          &PluginInstance::Colour,
          &PluginInstance::ChangedColour,
          &PluginInstance::Bypass,
          &PluginInstance::Solo,
          &PluginInstance::Mute,
          &PluginInstance::OutputGain,
          &PluginInstance::Preset,
          &PluginInstance::Group,
          &InputOffset::GainOffsetLR,
          &InputOffset::DelayOffsetLR,
          &InputOffset::Bypass,
          &InputOffset::Prelisten,
          &RoomSimulator::Setup,
          &RoomSimulator::Routing,
          &RoomSimulator::DirectSignalLevel,
          &RoomSimulator::AirAbsorption,
          &RoomSimulator::EarlyReflectionsLevel,
          &RoomSimulator::RemoveTransients,
          &SoundSource::Setup},
         {"DoLR", "SSSe", "AirA", "IOBy", "PoSi", "GoLR", "ERLe", "DSLe", "PiRe", "PiOG", "PCCo",
          "PiBy", "RoSS", "RSRo", "PiCo", "PiNa", "ReTr", "IOPr", "PiMu", "ZGrp", "PreN", "PiSo"}},
        {"group",
         {&Room::RoomID, &Room::SeatingPlan, &MicrophoneMixer::Parameters, &Microphone::Setup,
          &Global::OutputGain, &Global::DryWet, &UserInterface::Size, &UserInterface::Zoom,
          &UserInterface::ViewPosition},
         {"MMPa", "RoID", "DrWe", "UiSz", "Seat", "GOLv", "UiVP", "MiSe", "UiZo"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginParameters set (nullptr, PluginParameters::defaultSlots);
        for (auto* d : c.registrations)
            set.registerParameter (*d);

        // Each expected code looks up the default its entry must carry; a code with no
        // registration fails at once.
        juce::HashMap<int, juce::var> defaults;
        for (auto* d : c.registrations)
            defaults.set (d->id, d->defaultValue);

        Bytes expected;
        // The count comes first, then each entry in the expected order.
        appendInt32 (expected, (juce::uint32) c.expectedOrder.size());
        for (auto* code : c.expectedOrder)
        {
            const int id = idOf (code);
            ASSERT_TRUE (defaults.contains (id)) << code;
            appendInt32 (expected, (juce::uint32) id);
            append (expected, encode (defaults[id]));
        }
        EXPECT_EQ (writeBlock (set), expected);
    }
}

TEST_F (StreamTest, ReadingStoresKnownIdentifiersOnlyAndNeverAddsOne)
{
    const auto a = descriptor ("AAAA", 1), b = descriptor ("BBBB", 2);
    PluginParameters set (nullptr, PluginParameters::defaultSlots);
    set.registerParameter (a);
    set.registerParameter (b);

    // 'XXXX' (unknown, a text), then 'AAAA' = 10, then 'BBBB' = 20
    const auto block =
        hex ("03000000 58585858 010405 686900 41414141 010501 0A000000 42424242 010501 14000000");
    juce::MemoryInputStream in (block.data(), block.size(), false);
    // The unknown 'XXXX' entry is read past without being stored, while the known entries take the
    // block's values.
    EXPECT_TRUE (set.readValuesFromStream (in, ParameterSaver::notifyNone));
    EXPECT_EQ (set.getValue<int> (a), 10);
    EXPECT_EQ (set.getValue<int> (b), 20);
    // Still two identifiers: reading added none for 'XXXX'.
    EXPECT_EQ (set.getIdentifiers().size(), 2);
    // The unknown entry's text was consumed too, so the stream ends where the block ends.
    EXPECT_EQ (in.getPosition(), (juce::int64) block.size());
}

TEST_F (StreamTest, NotificationModes)
{
    const auto a = descriptor ("AAAA", 0), b = descriptor ("BBBB", 0), c = descriptor ("CCCC", 0);
    // 'AAAA' = 1, then 'BBBB' = 2; 'CCCC' is watched but not in the block
    const auto block = hex ("02000000 41414141 010501 01000000 42424242 010501 02000000");
    const auto empty = hex ("00000000");
    // The count takes 4 bytes, the first id 4 more, and its value 7 (01 05 01 and four bytes), so
    // the first entry ends at byte 15.
    const juce::int64 endOfFirstEntry = 4 + 4 + 7;

    struct Case
    {
        const char* what;
        int mode;
        const Bytes* bytes;
        int callsA, callsB, callsC;
    };
    // notifyAll calls every watched listener once, even C, which is absent from the block, and
    // even for an empty block; notifyEach calls only the listeners whose values were read; none
    // and an unknown mode call nobody.
    const Case cases[] = {
        {"all", ParameterSaver::notifyAll, &block, 1, 1, 1},
        {"all, empty block", ParameterSaver::notifyAll, &empty, 1, 1, 1},
        {"each", ParameterSaver::notifyEach, &block, 1, 1, 0},
        {"none", ParameterSaver::notifyNone, &block, 0, 0, 0},
        {"unknown mode", 7, &block, 0, 0, 0},
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        PluginParameters set (nullptr, PluginParameters::defaultSlots);
        for (auto* d : {&a, &b, &c})
            set.registerParameter (*d);

        juce::MemoryInputStream in (k.bytes->data(), k.bytes->size(), false);
        std::vector<std::pair<int, juce::int64>> seenByA; // value of 'AAAA' and stream position at each call
        std::vector<int> seenByB;
        // Each listener counts its calls; la also records A's value and the stream position at the
        // call, and lb records B's value.
        CallbackListener la ({}, [&] { seenByA.push_back ({set.getValue<int> (a), in.getPosition()}); });
        CallbackListener lb ({}, [&] { seenByB.push_back (set.getValue<int> (b)); });
        CallbackListener lc;
        la.watch (a.id);
        lb.watch (b.id);
        lc.watch (c.id);
        for (auto* l : {&la, &lb, &lc})
            set.addListener (l);

        // Mode 7 is not one of the named modes; it is cast only to reach the unknown-mode path.
        set.readValuesFromStream (in, (ParameterSaver::NotificationHandling) k.mode);
        EXPECT_EQ (la.calls, k.callsA);
        EXPECT_EQ (lb.calls, k.callsB);
        EXPECT_EQ (lc.calls, k.callsC);

        if (k.mode == ParameterSaver::notifyEach)
        {
            // Called after its own value was stored and before the next entry was read.
            ASSERT_EQ (seenByA.size(), 1u);
            EXPECT_EQ (seenByA[0].first, 1);
            EXPECT_EQ (seenByA[0].second, endOfFirstEntry);
            EXPECT_EQ (seenByB, std::vector<int>{2});
        }
    }
}

TEST_F (StreamTest, GroupSetsSkipTheBlockTheyAppliedLastInstanceSetsNever)
{
    const auto a = descriptor ("AAAA", 0);
    const auto blockOf = [] (int value, juce::uint8 trailer)
    {
        // The value's low byte sits at index 11: a count of 4 bytes, an id of 4 and the header 01
        // 05 01. For 5 and 6 this byte is the whole value.
        Bytes b = hex ("01000000 41414141 010501");
        appendInt32 (b, (juce::uint32) value);
        b.push_back (trailer); // the bytes after the block belong to the digest as well
        return b;
    };

    struct Read
    {
        Bytes bytes;
        bool expectApplied;
    };
    struct Case
    {
        const char* what;
        bool skipping;
        std::vector<Read> reads;
    };
    // While skipping, a block equal to the last applied one, trailer included, is skipped;
    // changing one value byte, or only the trailer, makes it apply again. With skipping off, every
    // block applies.
    const Case cases[] = {
        {"group: same block twice, then one byte changed, then a changed trailer",
         true,
         {{blockOf (5, 0), true}, {blockOf (5, 0), false}, {blockOf (6, 0), true}, {blockOf (6, 1), true}}},
        {"instance: every block applied", false, {{blockOf (5, 0), true}, {blockOf (5, 0), true}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PluginParameters set (nullptr, PluginParameters::defaultSlots);
        set.getSaver().setSkipIfUnchanged (c.skipping);
        set.registerParameter (a);
        CallbackListener listener;
        set.addListener (&listener);

        int expectedCalls = 0;
        for (const auto& r : c.reads)
        {
            // Someone changed the value since: a skipped block must leave it alone.
            set.setValue (a, -1, juce::dontSendNotification);
            const Bytes prefix = hex ("DEADBEEF");
            Bytes bytes = prefix;
            append (bytes, r.bytes);
            juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
            // Reading starts past the prefix, so the block is taken from the current position and
            // the prefix never counts as part of it.
            in.setPosition ((juce::int64) prefix.size());

            // A read that skips the block still returns true.
            EXPECT_TRUE (set.readValuesFromStream (in, ParameterSaver::notifyAll));
            expectedCalls += r.expectApplied ? 1 : 0;
            EXPECT_EQ (listener.calls, expectedCalls);
            // An applied read gives the block's value; a skipped read leaves the -1 set above.
            EXPECT_EQ (set.getValue<int> (a), r.expectApplied ? (int) r.bytes[11] : -1);
            // An applied read stops just before the trailer, while a skipped read leaves the
            // position right after the prefix.
            EXPECT_EQ (in.getPosition(), (juce::int64) (r.expectApplied ? bytes.size() - 1 : prefix.size()));
        }
    }
}
