#include "plugin/StandaloneStateFile.h"
#include "shell/StateHandler.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::MemoryBlock chunkOpeningWith (int magic, size_t size)
{
    juce::MemoryOutputStream stream;
    stream.writeInt (magic);
    juce::Random random (size);
    while (stream.getDataSize() < size)
        stream.writeByte ((char) random.nextInt (256));
    return stream.getMemoryBlock();
}

/** Another plug-in's state as JUCE's copyXmlToBinary writes it. */
juce::MemoryBlock otherPluginsState()
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER_PLUGIN"), state);
    return state;
}

juce::MemoryBlock randomBytes (size_t size)
{
    juce::MemoryBlock bytes (size);
    juce::Random (7).fillBitsRandomly (bytes.getData(), bytes.getSize());
    return bytes;
}
} // namespace

// "Load a saved state..." handed any readable file to the processor, which ignores a chunk without its
// magic number: the state stayed and nothing said why. Only this plug-in's chunk is read; anything else
// is refused, with the chunk given in untouched.
TEST (StandaloneStateFile, OnlyAChunkOpeningAsThisPluginsStateIsRead)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool read;
    };
    const Case cases[] = {
        {"this plug-in's chunk", chunkOpeningWith (StateHandler::magicNumber, 4096), true},
        {"its magic number alone", chunkOpeningWith (StateHandler::magicNumber, 4), true},
        {"another plug-in's state", otherPluginsState(), false},
        {"random bytes", randomBytes (4096), false},
        {"the magic number in the other byte order",
         chunkOpeningWith ((int) juce::ByteOrder::swap ((juce::uint32) StateHandler::magicNumber), 4096),
         false},
        {"three bytes of the magic number",
         juce::MemoryBlock (chunkOpeningWith (StateHandler::magicNumber, 4).getData(), 3), false},
        {"an empty file", {}, false},
    };
    const juce::TemporaryFile temporary;
    const auto file = temporary.getFile();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // replaceWithData deletes the file for no bytes.
        ASSERT_TRUE (file.deleteFile() && file.create().wasOk()
                     && file.appendData (c.bytes.getData(), c.bytes.getSize()));
        const juce::MemoryBlock before ("kept", 4);
        auto chunk = before;
        EXPECT_EQ (StandaloneStateFile::read (file, chunk), c.read);
        EXPECT_EQ (chunk, c.read ? c.bytes : before);
    }
}
