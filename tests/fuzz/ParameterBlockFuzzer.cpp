// libFuzzer target: parameter blocks, and the preset files that carry them, from arbitrary bytes.
#include "framework/ParameterBlockReader.h"
#include "shell/Preset.h"

#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (!condition)
        std::abort();
}

/** A preset already holding something, so that a refused file that touched it shows. */
Preset heldPreset()
{
    Preset p;
    p.data.append ("\0\0\0\0", 4);
    p.instrument = "held instrument";
    p.library = "held library";
    p.microphonePosition = "held position";
    return p;
}

bool sameFields (const Preset& a, const Preset& b)
{
    return a.data == b.data && a.instrument == b.instrument && a.library == b.library
           && a.microphonePosition == b.microphonePosition;
}

/** Reads bytes as a preset file: all or nothing, and whatever is accepted writes back to a file that
    reads the same again. */
void readAsPresetFile (const void* bytes, size_t size)
{
    auto p = heldPreset();
    if (p.loadFromBytes (bytes, size).failed())
    {
        require (sameFields (p, heldPreset()));
        return;
    }

    juce::MemoryInputStream in (p.data, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    require (p.data.isEmpty() || ParameterBlockReader::readBlock (in, entries));

    const auto written = p.toBytes();
    Preset again;
    require (again.loadFromBytes (written.getData(), written.getSize()).wasOk() && sameFields (again, p));
}

juce::MemoryBlock deflate (const void* bytes, size_t size)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream deflater (out);
        deflater.write (bytes, size);
    }
    return out.getMemoryBlock();
}

/** The input as a file, as the element's text, and as the block inside a well-formed element. */
void fuzzPresetReader (const uint8_t* data, size_t size)
{
    readAsPresetFile (data, size);

    const auto text = deflate (data, size);
    readAsPresetFile (text.getData(), text.getSize());

    const juce::MemoryBlock block (data, size);
    const auto element = "<Preset PresetData=\"" + block.toBase64Encoding() + "\"/>";
    const auto file = deflate (element.toRawUTF8(), element.getNumBytesAsUTF8());
    Preset p;
    const bool accepted = p.loadFromBytes (file.getData(), file.getSize()).wasOk();
    juce::MemoryInputStream in (block, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    require (accepted == (size == 0 || ParameterBlockReader::readBlock (in, entries)));
    require (!accepted || p.data == block);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    ParameterBlockReader::readBlock (in, entries);

    // An entry takes at least an identifier and a length byte.
    if ((size_t) entries.size() * 5 > size)
        std::abort();

    // Whatever was accepted writes back to bytes that read again to exactly the same value.
    for (const auto& entry : entries)
    {
        juce::MemoryOutputStream once;
        entry.value.writeToStream (once);

        juce::MemoryInputStream again (once.getData(), once.getDataSize(), false);
        ParameterBlockReader reader (again);
        juce::var value;
        if (!reader.readValue (value) || !again.isExhausted())
            std::abort();

        juce::MemoryOutputStream twice;
        value.writeToStream (twice);
        if (once.getMemoryBlock() != twice.getMemoryBlock())
            std::abort();
    }

    fuzzPresetReader (data, size);
    return 0;
}
