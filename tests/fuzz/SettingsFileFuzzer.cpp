// libFuzzer target: the settings file's reader, from arbitrary bytes. The first byte picks the linear XML
// reader's limits and which of the settings file's options it turns on besides keeping text (JUCE's
// names, the other children kept past a damaged one); the rest is the document, read both by the reader
// under those limits and by SettingsFile::parse (the XML, binary and compressed binary forms).
//
// What the reader hands back forms one tree within the limits (a damaged element only a child of the
// outer one), and its own one-line writing reads again to the same elements. parse takes all or nothing,
// at most maxKeys keys and none empty, and the values it read, written as JUCE's PropertiesFile writes
// them (each in `val`), read again to the same values.
#include "ElementChecks.h"
#include "framework/LinearXmlReader.h"
#include "framework/SettingsFile.h"

namespace
{
void requireTheReadersOwnWritingReadsAgain (const char* text, size_t numBytes,
                                            const LinearXmlReader::Limits& limits)
{
    const auto elements = LinearXmlReader::read (text, numBytes, limits);
    if (elements.empty())
        return;
    requireOneTreeWithinTheLimits (elements, limits);
    const auto written = LinearXmlReader::toText (elements, 0);
    requireSameElements (LinearXmlReader::read (written.toRawUTF8(), written.getNumBytesAsUTF8(), limits),
                         elements);
}

juce::MemoryBlock writtenAsJuceWritesIt (const juce::StringPairArray& values)
{
    juce::XmlElement file ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* value = file.createNewChildElement ("VALUE");
        value->setAttribute ("name", values.getAllKeys()[i]);
        value->setAttribute ("val", values.getAllValues()[i]);
    }
    const auto text = file.toString();
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

void requireSameValues (const juce::StringPairArray& a, const juce::StringPairArray& b)
{
    require (a.size() == b.size());
    for (int i = 0; i < a.size(); ++i)
        require (a.getAllKeys()[i] == b.getAllKeys()[i] && a.getAllValues()[i] == b.getAllValues()[i]);
}

void requireParseAllOrNothing (const juce::MemoryBlock& bytes)
{
    juce::StringPairArray values (false);
    values.set ("before", "kept");
    if (!SettingsFile::parse (bytes, values))
    {
        require (values.size() == 1 && values["before"] == "kept");
        return;
    }
    require (values.size() <= SettingsFile::maxKeys);
    for (const auto& key : values.getAllKeys())
        require (key.isNotEmpty());
    juce::StringPairArray again (false);
    require (SettingsFile::parse (writtenAsJuceWritesIt (values), again));
    requireSameValues (again, values);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LinearXmlReader::Limits limits;
    limits.maxDepth = 1 + (data[0] & 7);
    limits.maxElements = 1 + ((data[0] >> 3) & 3) * 20;
    limits.maxAttributesPerElement = (data[0] & 0x20) != 0 ? 64 : 2;
    limits.keepText = true;
    limits.keepOtherChildren = (data[0] & 0x40) != 0;
    limits.juceNames = (data[0] & 0x80) != 0;
    const auto* text = reinterpret_cast<const char*> (data + 1);
    requireTheReadersOwnWritingReadsAgain (text, size - 1, limits);
    requireParseAllOrNothing (juce::MemoryBlock (text, size - 1));
    return 0;
}
