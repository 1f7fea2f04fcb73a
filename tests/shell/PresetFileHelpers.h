#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/** Builds and takes apart preset files with JUCE's own zlib and XML code, independently of the
    plug-in's reader and writer. */
namespace PresetFileHelpers
{
inline juce::MemoryBlock zlib (const void* bytes, size_t numBytes)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out, 6);
        deflater.write (bytes, numBytes);
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock zlib (const juce::String& text)
{
    return zlib (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

inline juce::String inflate (const juce::MemoryBlock& bytes)
{
    juce::MemoryInputStream in (bytes, false);
    juce::GZIPDecompressorInputStream inflater (in);
    return inflater.readEntireStreamAsString();
}

/** A parameter block: the count, then each identifier with its value. */
inline juce::MemoryBlock block (const std::vector<std::pair<int, juce::var>>& entries)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) entries.size());
    for (const auto& [id, value] : entries)
    {
        out.writeInt (id);
        value.writeToStream (out);
    }
    return out.getMemoryBlock();
}

/** The element text of a preset holding the block, with empty texts. */
inline juce::String element (const juce::MemoryBlock& parameterBlock)
{
    return "<Preset PresetData=\"" + parameterBlock.toBase64Encoding()
           + "\" Instrument=\"\" Library=\"\" Microphone-Position=\"\"/>";
}

inline juce::File writeFile (const juce::File& f, const juce::MemoryBlock& bytes)
{
    f.getParentDirectory().createDirectory();
    f.deleteFile();
    f.create();
    f.appendData (bytes.getData(), bytes.getSize());
    return f;
}

/** The identifiers of the block stored in a preset file, in file order. */
inline juce::Array<int> identifiersIn (const juce::File& f)
{
    juce::MemoryBlock raw;
    f.loadFileAsData (raw);
    juce::Array<int> ids;
    const auto xml = juce::XmlDocument::parse (inflate (raw));
    juce::MemoryBlock data;
    if (xml == nullptr || !data.fromBase64Encoding (xml->getStringAttribute ("PresetData")))
        return ids;

    juce::MemoryInputStream in (data, false);
    for (int n = in.readInt(); --n >= 0 && !in.isExhausted();)
    {
        ids.add (in.readInt());
        juce::var::readFromStream (in);
    }
    return ids;
}
} // namespace PresetFileHelpers
