/*
 * Tests ParameterBlockReader, which parses a count-prefixed block of identifier and value entries
 * from a JUCE stream. A damaged block makes readBlock return false but keeps every entry read
 * before the damage. The cases cover counts, lengths and kinds that disagree with the bytes,
 * nesting past maxNestingDepth, and streams that cannot report their length. The reader must also
 * consume exactly what juce::var writes and rebuild the same values, and each saved regression
 * input must read with no more entries than its size allows.
 */
#include "framework/ParameterBlockReader.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock hex (const char* text)
{
    juce::MemoryBlock block;
    // loadFromHexString skips characters that are not hex, so the cases can group bytes with
    // spaces.
    block.loadFromHexString (text);
    return block;
}

bool readAll (const juce::MemoryBlock& bytes, juce::Array<ParameterBlockReader::Entry>& entries)
{
    // The stream reads the block in place without copying it, and the result says whether the
    // whole block was read.
    juce::MemoryInputStream in (bytes, false);
    return ParameterBlockReader::readBlock (in, entries);
}

// The stream form of arrays nested this deep.
juce::String nestedArrays (int depth)
{
    // Each level: length, array marker, count 1, then the next level; the innermost item is void.
    juce::MemoryOutputStream item;
    // The innermost item is a single void marker byte.
    item.writeByte (0);
    for (int i = 0; i < depth; ++i)
    {
        juce::MemoryOutputStream outer;
        // The length covers the array marker (1 byte), the compressed count 1 (2 bytes) and the
        // item: at depth 1 the item is one byte, giving length 4 and the bytes 01 04 07 01 01 00.
        outer.writeCompressedInt ((int) item.getDataSize() + 3);
        outer.writeByte (7);
        outer.writeCompressedInt (1);
        outer << item;
        item.reset();
        item << outer;
    }
    // A group size of 0 yields hex with no spaces, ready to join into a case string.
    return juce::String::toHexString (item.getData(), (int) item.getDataSize(), 0);
}
} // namespace

TEST (ParameterBlockReader, DamagedBlocksEndTheReadAndKeepWhatCameBefore)
{
    // Every block starts with a good entry 'AAAA' = 7, so the table also shows that it survives.
    const juce::String good = "41414141 010501 07000000 ";
    struct Case
    {
        const char* what;
        juce::String bytes;
        bool whole;
        int entriesKept;
    };
    // Each case gives the bytes, whether readBlock must succeed, and how many entries it keeps. A
    // count cut short keeps none; every later fault keeps only the good first entry; negative
    // lengths and unknown or undefined kinds are accepted as void.
    const Case cases[] = {
        {"well formed", "02000000" + good + "42424242 00", true, 2},
        {"count larger than the entries present", "FFFFFF7F" + good, false, 1},
        {"count cut short", "0200", false, 0},
        {"identifier cut short", "02000000" + good + "4242", false, 1},
        {"byte block claiming 2 GB", "02000000" + good + "42424242 04FFFFFF7F 08 0102", false, 1},
        {"text longer than the stream", "02000000" + good + "42424242 01FF 05 6869", false, 1},
        {"array count larger than its bytes", "02000000" + good + "42424242 0106 07 04FFFFFF7F 00", false, 1},
        {"array items running past the array", "02000000" + good + "42424242 0103 07 0101 010501", false, 1},
        {"array with bytes left over", "02000000" + good + "42424242 0105 07 0101 00 00", false, 1},
        {"compressed integer of five bytes", "02000000" + good + "42424242 050100000000 03", false, 1},
        {"int with a wrong length", "02000000" + good + "42424242 0103 01 0102", false, 1},
        {"double cut short", "02000000" + good + "42424242 0109 04 000000", false, 1},
        {"true with a payload", "02000000" + good + "42424242 0102 02 00", false, 1},
        {"text that is not UTF-8", "02000000" + good + "42424242 0104 05 C328 00", false, 1},
        {"negative length is void", "02000000" + good + "42424242 8101", true, 2},
        {"unknown kind skipped as void", "02000000" + good + "42424242 0103 2A FFFF", true, 2},
        {"undefined kind read as void", "02000000" + good + "42424242 0101 09", true, 2},
        {"arrays nested within the limit",
         "02000000" + good + "42424242" + nestedArrays (ParameterBlockReader::maxNestingDepth), true, 2},
        {"arrays nested beyond the limit",
         "02000000" + good + "42424242" + nestedArrays (ParameterBlockReader::maxNestingDepth + 1), false, 1},
        {"arrays nested two thousand deep", "02000000" + good + "42424242" + nestedArrays (2000), false, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::Array<ParameterBlockReader::Entry> entries;
        EXPECT_EQ (readAll (hex (c.bytes.toRawUTF8()), entries), c.whole);
        ASSERT_EQ (entries.size(), c.entriesKept);
        // Wherever an entry was kept, it is the first one, unchanged.
        if (c.entriesKept > 0)
        {
            EXPECT_EQ (entries[0].id, 0x41414141);
            EXPECT_TRUE (entries[0].value.isInt());
            EXPECT_EQ ((int) entries[0].value, 7);
        }
        // The second entry of a whole block is either void or the nested arrays.
        if (c.whole && c.entriesKept == 2)
            EXPECT_TRUE (entries[1].value.isVoid() || entries[1].value.isArray());
    }
}

TEST (ParameterBlockReader, ReadsWhatJuceWritesForAnyNesting)
{
    juce::Array<juce::var> inner{juce::var (1.25), juce::var ("x"), juce::var()};
    juce::MemoryBlock bytes ("\x00\x01\x02", 3);
    const juce::var values[] = {
        juce::var (juce::Array<juce::var>{juce::var (inner), juce::var (bytes), juce::var (true)}),
        juce::var (juce::Array<juce::var>()), juce::var ((juce::int64) -5)};

    for (const auto& v : values)
    {
        juce::MemoryOutputStream written;
        v.writeToStream (written);
        juce::MemoryInputStream in (written.getData(), written.getDataSize(), false);
        ParameterBlockReader reader (in);
        juce::var read;
        ASSERT_TRUE (reader.readValue (read));
        // The reader consumed every byte JUCE wrote.
        EXPECT_TRUE (in.isExhausted());

        juce::MemoryOutputStream rewritten;
        read.writeToStream (rewritten);
        // Writing the read value again gives the same bytes, so every kind and payload was kept.
        EXPECT_EQ (rewritten.getMemoryBlock(), written.getMemoryBlock());
    }
}

TEST (ParameterBlockReader, StreamsOfUnknownLengthAreReadInBoundedSteps)
{
    // A stream that cannot tell its length, claiming a 2 GB block but holding three bytes.
    struct UnknownLength : public juce::MemoryInputStream
    {
        using juce::MemoryInputStream::MemoryInputStream;
        // With -1 the reader cannot compare the 2 GB claim with the stream's length, so only
        // reading shows the claim is false.
        juce::int64 getTotalLength() override { return -1; }
    };
    const auto bytes = hex ("01000000 41414141 04FFFFFF7F 08 010203");
    UnknownLength in (bytes, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    EXPECT_FALSE (ParameterBlockReader::readBlock (in, entries));
    // The only entry is the damaged one, so nothing is kept.
    EXPECT_TRUE (entries.isEmpty());
}

TEST (ParameterBlockReader, SavedRegressionInputsReadWithoutFault)
{
    // The folder is named by the LUMARIS_FUZZ_CORPUS_DIR macro.
    const juce::File folder (LUMARIS_FUZZ_CORPUS_DIR);
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    // An empty folder fails the test, so a wrong path cannot pass silently.
    ASSERT_FALSE (files.isEmpty()) << "no inputs in " << folder.getFullPathName();

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        juce::MemoryInputStream in (bytes, false);
        juce::Array<ParameterBlockReader::Entry> entries;
        // The result is ignored here, since damaged inputs may fail; only the size bound below is
        // checked.
        ParameterBlockReader::readBlock (in, entries);
        // Each entry takes at least five bytes, so no input yields more entries than it could hold.
        EXPECT_LE ((size_t) entries.size() * 5, bytes.getSize());
    }
}
