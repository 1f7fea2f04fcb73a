#include "framework/BoundedInput.h"

#include <gtest/gtest.h>

namespace
{
juce::MemoryBlock compressed (const juce::String& text)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped << text;
    }
    return out.getMemoryBlock();
}
} // namespace

// A zlib stream ends in a checksum of what it holds: a stream cut anywhere before its end, or one whose
// checksum is wrong, is damaged, however much text it gave until then.
TEST (BoundedInput, InflateTakesOnlyAWholeStreamWithItsChecksum)
{
    juce::String text;
    for (int i = 0; i < 2000; ++i)
        text << "<VALUE name=\"key" << i << "\" val=\"" << i * 7919 << "\"/>\n";
    const auto whole = compressed (text);

    juce::MemoryBlock inflated;
    ASSERT_TRUE (BoundedInput::inflate (whole.getData(), whole.getSize(), 1 << 20, inflated));
    EXPECT_EQ (inflated.toString(), text);

    juce::StringArray acceptedCuts;
    for (size_t cut = 0; cut < whole.getSize(); ++cut)
    {
        juce::MemoryBlock partial;
        if (BoundedInput::inflate (whole.getData(), cut, 1 << 20, partial))
            acceptedCuts.add (juce::String ((juce::int64) cut));
    }
    EXPECT_TRUE (acceptedCuts.isEmpty()) << "of " << whole.getSize() << " bytes, cuts taken at "
                                         << acceptedCuts.joinIntoString (" ").substring (0, 200);

    for (int byte = 1; byte <= 4; ++byte)
    {
        auto wrongChecksum = whole;
        wrongChecksum[wrongChecksum.getSize() - (size_t) byte] ^= 0x01;
        juce::MemoryBlock read;
        EXPECT_FALSE (BoundedInput::inflate (wrongChecksum.getData(), wrongChecksum.getSize(), 1 << 20, read))
            << "checksum byte " << byte;
    }

    // Bytes after the end are left alone, as JUCE's reader leaves them; a text past the bound is refused.
    auto trailed = whole;
    trailed.append ("junk", 4);
    juce::MemoryBlock read;
    EXPECT_TRUE (BoundedInput::inflate (trailed.getData(), trailed.getSize(), 1 << 20, read));
    EXPECT_EQ (read.toString(), text);
    juce::MemoryBlock bounded;
    EXPECT_FALSE (
        BoundedInput::inflate (whole.getData(), whole.getSize(), (size_t) text.length() - 1, bounded));
    EXPECT_LT (bounded.getSize(), (size_t) text.length());
}
