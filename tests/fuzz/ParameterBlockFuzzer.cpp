// libFuzzer target: parameter blocks from arbitrary bytes.
#include "framework/ParameterBlockReader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    ParameterBlockReader::readBlock (in, entries);

    // An entry takes at least an identifier and a length byte.
    if ((size_t)entries.size() * 5 > size)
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
    return 0;
}
