/*
 * Finds a plug-in's base64 chunk inside a host's saved state and decodes it. The decoded chunk
 * splits into a magic number, an instance block, a group block and a remainder, which join back in
 * the same order. An edited chunk is written back in place by withPluginChunk.
 */
#include "PluginChunk.h"

namespace testhost
{
namespace
{
// text is the whole state as one string; start and end bound the encoded chunk and stay npos when
// no marker pair is found.
struct Located
{
    std::string text;
    size_t start = std::string::npos, end = std::string::npos;
};

Located locate (const juce::MemoryBlock& hostState)
{
    Located found;
    found.text.assign (static_cast<const char*> (hostState.getData()), hostState.getSize());
    // Markers are tried in this order and the first complete pair wins; an opening marker without
    // its closing one falls through to the next pair.
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"<IComponent>", "</IComponent>"},
                                      std::pair<std::string, std::string>{"StateString> \"", "\""}})
    {
        const auto start = found.text.find (open);
        if (start == std::string::npos)
            continue;
        // Searching after the opening marker keeps the quote inside "StateString> \"" from ending
        // the match.
        const auto end = found.text.find (close, start + open.size());
        if (end == std::string::npos)
            continue;
        found.start = start + open.size();
        found.end = end;
        return found;
    }
    return found;
}

bool readBlock (juce::InputStream& in, Block& block)
{
    block.clear();
    // A zero or negative count gives an empty block and true; running out mid-count returns false
    // with the entries read so far left in the block.
    const int count = in.readInt();
    for (int i = 0; i < count; ++i)
    {
        if (in.isExhausted())
            return false;
        const int id = in.readInt();
        block.emplace_back (id, juce::var::readFromStream (in));
    }
    return true;
}

void writeBlock (juce::OutputStream& out, const Block& block)
{
    out.writeInt ((int) block.size());
    for (const auto& [id, value] : block)
    {
        out.writeInt (id);
        value.writeToStream (out);
    }
}
} // namespace

juce::MemoryBlock pluginChunk (const juce::MemoryBlock& hostState)
{
    const auto found = locate (hostState);
    juce::MemoryBlock chunk;
    // Empty when no marker pair is found or the text between the markers is not valid base64.
    if (found.start != std::string::npos
        && chunk.fromBase64Encoding (found.text.substr (found.start, found.end - found.start)))
        return chunk;
    return {};
}

juce::MemoryBlock withPluginChunk (const juce::MemoryBlock& hostState, const juce::MemoryBlock& chunk)
{
    auto found = locate (hostState);
    if (found.start == std::string::npos)
        return {};
    found.text.replace (found.start, found.end - found.start, chunk.toBase64Encoding().toStdString());
    juce::MemoryBlock edited (found.text.data(), found.text.size());

    // JUCE's hosts wrap their XML in a binary header (magic number, then the text's length without its
    // terminating zero); a chunk of another length needs that length rewritten.
    constexpr juce::uint32 xmlMagic = 0x21324356;
    // The header is 4 magic bytes, then a 4-byte length, then the text and its zero. For a
    // 100-byte result the length is 100 - 9 = 91, written little-endian at offset 4.
    if (edited.getSize() > 9 && juce::ByteOrder::littleEndianInt (edited.getData()) == xmlMagic)
    {
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (edited.getSize() - 9));
        edited.copyFrom (&length, 4, sizeof (length));
    }
    return edited;
}

bool splitChunk (const juce::MemoryBlock& chunk, Block& instanceBlock, Block& groupBlock,
                 juce::MemoryBlock& rest)
{
    juce::MemoryInputStream in (chunk, false);
    // rest takes every byte after the two blocks, so joinChunk can copy it back unchanged.
    if (in.readInt() != stateMagic || !readBlock (in, instanceBlock) || !readBlock (in, groupBlock))
        return false;
    rest.setSize (0);
    in.readIntoMemoryBlock (rest);
    return true;
}

juce::MemoryBlock joinChunk (const Block& instanceBlock, const Block& groupBlock,
                             const juce::MemoryBlock& rest)
{
    juce::MemoryOutputStream out;
    out.writeInt (stateMagic);
    writeBlock (out, instanceBlock);
    writeBlock (out, groupBlock);
    out.write (rest.getData(), rest.getSize());
    return out.getMemoryBlock();
}

// Packs the first four characters big-endian, so "GoLR" gives 0x476F4C52; code must hold at least
// four characters.
int fourCC (const char* code)
{
    return (int) (((juce::uint32) (juce::uint8) code[0] << 24) | ((juce::uint32) (juce::uint8) code[1] << 16)
                  | ((juce::uint32) (juce::uint8) code[2] << 8) | (juce::uint32) (juce::uint8) code[3]);
}
// Overwrites the first entry with this id in place, keeping block order; an unknown id is
// appended.
void setBlockValue (Block& block, int id, const juce::var& value)
{
    for (auto& entry : block)
        if (entry.first == id)
        {
            entry.second = value;
            return;
        }
    block.emplace_back (id, value);
}

// Gives a void var when the id is absent.
juce::var blockValue (const Block& block, int id)
{
    for (const auto& [key, value] : block)
        if (key == id)
            return value;
    return {};
}

// Three flag bytes followed by a double of 0.0, eleven bytes in all.
juce::var roomSimulatorSetup (bool directOn, bool directPositioned, bool earlyReflectionsOn)
{
    juce::MemoryOutputStream out;
    out.writeByte (directOn ? 1 : 0);
    out.writeByte (directPositioned ? 1 : 0);
    out.writeByte (earlyReflectionsOn ? 1 : 0);
    out.writeDouble (0.0);
    return juce::var (out.getMemoryBlock());
}

juce::var airAbsorption (double amount, bool off)
{
    juce::MemoryOutputStream out;
    out.writeDouble (amount);
    out.writeByte (off ? 1 : 0);
    return juce::var (out.getMemoryBlock());
}

// Direct signal on and not positioned, early reflections off, and air absorption at 0.0 with its
// off flag set.
Block transparentRoomValues()
{
    return {{fourCC ("RoSS"), roomSimulatorSetup (true, false, false)},
            {fourCC ("AirA"), airAbsorption (0.0, true)}};
}
} // namespace testhost
