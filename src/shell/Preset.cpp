#include "shell/Preset.h"
#include "framework/ParameterBlockReader.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace
{
const char* const notAPresetFile = "Not a PresetFile";
const char* const couldNotOpen = "File could not be opened";
const char* const noWritePermission = "No Write Permisson";

const char* const elementName = "Preset";
const char* const dataAttribute = "PresetData";
const char* const instrumentAttribute = "Instrument";
const char* const libraryAttribute = "Library";
const char* const microphoneAttribute = "Microphone-Position";

constexpr int fileBufferSize = 16384;
constexpr int defaultCompression = -1;
constexpr int defaultWindowBits = 0; // zlib's own default: a 32 KB window

/** Inflates at most maxBytes + 1 bytes, so that a longer text shows as too long without being held. */
bool inflateBounded (const void* bytes, size_t numBytes, juce::MemoryBlock& text)
{
    juce::MemoryInputStream compressed (bytes, numBytes, false);
    juce::GZIPDecompressorInputStream inflater (compressed);
    juce::MemoryOutputStream out (text, false);
    char chunk[8192];

    for (;;)
    {
        const int got = inflater.read (chunk, (int) sizeof (chunk));
        if (got <= 0)
            break;
        if (out.getDataSize() + (size_t) got > Preset::maxTextBytes)
            return false;
        out.write (chunk, (size_t) got);
    }
    out.flush();
    return true;
}

/** True when the '&' at `c` opens a reference as the XML writer produces them: one of the five named
    entities or a decimal or hexadecimal character number ended by ';'. JUCE's reader runs past the end
    of the text on a malformed one. */
bool isWellFormedReference (const char* c, const char* end)
{
    const std::string_view rest (c, (size_t) (end - c));
    for (const char* named : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
        if (rest.substr (0, std::strlen (named)) == named)
            return true;

    if (rest.size() < 4 || rest[1] != '#')
        return false;
    const bool hex = rest[2] == 'x' || rest[2] == 'X';
    size_t i = hex ? 3 : 2;
    const size_t firstDigit = i;
    while (
        i < rest.size() && i - firstDigit < 8
        && (hex ? std::isxdigit ((unsigned char) rest[i]) != 0 : std::isdigit ((unsigned char) rest[i]) != 0))
        ++i;
    return i > firstDigit && i < rest.size() && rest[i] == ';';
}

/** The element's text up to its first zero byte, or nothing when it cannot be a preset element:
    broken UTF-8 lets the XML parser read past the end of the text, document types and comments are
    never written and their entity expansion is unbounded, and nested or unclosed tags can keep the
    parser busy for minutes on a few hundred bytes. The checks take one pass, so that refusing costs
    no more than reading: JUCE's reader is then linear in what it is given. */
juce::String presetText (const juce::MemoryBlock& inflated)
{
    const auto* start = static_cast<const char*> (inflated.getData());
    const auto* end = start + inflated.getSize();
    const auto* zero = std::find (start, end, '\0');

    // JUCE's reader appends each reference's character to the value read so far, copying it: a value's
    // cost grows with its references times its length. References belong in the short free texts,
    // attributes to the one element (a new attribute name also enters a process-wide string pool).
    int tags = 0, references = 0, attributes = 0;
    char quote = 0;
    const char* valueStart = nullptr;
    bool valueHasReference = false;
    const auto valueTooCostly = [&] (const char* valueEnd)
    { return valueHasReference && valueEnd - valueStart > Preset::maxReferencedValueBytes; };

    for (auto* c = start; c != zero; ++c)
    {
        if (*c == '&')
        {
            if (quote == 0 || !isWellFormedReference (c, zero) || ++references > Preset::maxReferences)
                return {};
            valueHasReference = true;
            continue;
        }
        if (quote != 0)
        {
            if (*c == quote)
            {
                if (valueTooCostly (c))
                    return {};
                quote = 0;
            }
            else if (*c == '<')
            {
                return {};
            }
            continue;
        }
        if (*c == '"' || *c == '\'')
        {
            quote = *c;
            valueStart = c;
            valueHasReference = false;
            continue;
        }
        if (*c == '=' && ++attributes > Preset::maxAttributes)
            return {};
        if (*c != '<')
            continue;
        // Comments, sections and declarations are never written; a processing instruction only
        // opens the file. JUCE's XML reader can loop forever on either inside an element.
        ++tags;
        if (tags > Preset::maxTags || (c + 1 != zero && (c[1] == '!' || (c[1] == '?' && tags > 1))))
            return {};
    }
    if (quote != 0 && valueTooCostly (zero))
        return {};

    const auto length = (int) (zero - start);
    if (!juce::CharPointer_UTF8::isValidString (start, length))
        return {};
    return juce::String::fromUTF8 (start, length);
}

/** Decodes the block's text form, refusing a size its characters could not have encoded (a size taken
    on trust would let a file ask for any amount of memory). */
bool decodeBlock (const juce::String& encoded, juce::MemoryBlock& block)
{
    const int dot = encoded.indexOfChar ('.');
    if (dot <= 0 || dot > 10)
        return false;

    const auto sizeText = encoded.substring (0, dot);
    if (!sizeText.containsOnly ("0123456789"))
        return false;

    const auto numBytes = sizeText.getLargeIntValue();
    const auto numChars = (juce::int64) (encoded.length() - dot - 1);
    if (numBytes * 8 > numChars * 6)
        return false;

    return block.fromBase64Encoding (encoded);
}

/** An empty block carries no values; any other block must read whole. */
bool isWholeBlock (const juce::MemoryBlock& block)
{
    if (block.isEmpty())
        return true;

    juce::MemoryInputStream in (block, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    return ParameterBlockReader::readBlock (in, entries);
}

bool isRegularFile (const juce::File& f)
{
    std::error_code error;
    // FIFOs and devices would block or never end; only plain files (or links to them) are read.
    return std::filesystem::is_regular_file (f.getFullPathName().toStdString(), error);
}
} // namespace

void Preset::setFileExtension (const juce::String& newExtension)
{
    if (newExtension.isEmpty())
        return;

    extension = juce::File::createLegalFileName (newExtension.removeCharacters (". ").toLowerCase());
}

bool Preset::hasExtension (const juce::File& f) const
{
    return f.getFileExtension().equalsIgnoreCase ("." + extension);
}

juce::Result Preset::loadFromFile (const juce::File& fileToLoad)
{
    if (!hasExtension (fileToLoad))
        return juce::Result::fail (notAPresetFile);

    if (!isRegularFile (fileToLoad))
        return juce::Result::fail (couldNotOpen);

    juce::FileInputStream in (fileToLoad);
    if (in.failedToOpen())
        return juce::Result::fail (couldNotOpen);

    juce::MemoryBlock bytes;
    if (in.readIntoMemoryBlock (bytes, maxFileBytes + 1) > (size_t) maxFileBytes)
        return juce::Result::fail (notAPresetFile);

    const auto result = loadFromBytes (bytes.getData(), bytes.getSize());
    if (result.wasOk())
        file = fileToLoad;
    return result;
}

juce::Result Preset::loadFromBytes (const void* bytes, size_t numBytes)
{
    juce::MemoryBlock inflated;
    if (!inflateBounded (bytes, numBytes, inflated))
        return juce::Result::fail (notAPresetFile);

    const auto text = presetText (inflated);
    const auto element = text.isEmpty() ? nullptr : juce::XmlDocument::parse (text);
    if (element == nullptr || !element->hasAttribute (dataAttribute))
        return juce::Result::fail (notAPresetFile);

    juce::MemoryBlock block;
    if (!decodeBlock (element->getStringAttribute (dataAttribute), block) || !isWholeBlock (block))
        return juce::Result::fail (notAPresetFile);

    data = std::move (block);
    instrument = element->getStringAttribute (instrumentAttribute);
    library = element->getStringAttribute (libraryAttribute);
    microphonePosition = element->getStringAttribute (microphoneAttribute);
    return juce::Result::ok();
}

void Preset::writeTo (juce::OutputStream& destination) const
{
    juce::XmlElement element (elementName);
    element.setAttribute (dataAttribute, data.toBase64Encoding());
    element.setAttribute (instrumentAttribute, instrument);
    element.setAttribute (libraryAttribute, library);
    element.setAttribute (microphoneAttribute, microphonePosition);

    juce::GZIPCompressorOutputStream deflater (destination, defaultCompression, defaultWindowBits);
    element.writeTo (deflater, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    deflater.flush(); // ends the zlib stream
}

juce::MemoryBlock Preset::toBytes() const
{
    juce::MemoryOutputStream out;
    writeTo (out);
    return out.getMemoryBlock();
}

juce::Result Preset::saveToFile (juce::File& fileToSave)
{
    if (!hasExtension (fileToSave))
        fileToSave = fileToSave.withFileExtension (extension);

    // The preset folder is made on the first save into it.
    fileToSave.getParentDirectory().createDirectory();

    // Written beside the old file and renamed over it once complete, so a failed write loses nothing.
    const juce::TemporaryFile temporary (fileToSave, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        juce::FileOutputStream out (temporary.getFile(), fileBufferSize);
        if (out.openedOk())
        {
            writeTo (out);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (!written || !temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (noWritePermission);

    file = fileToSave;
    return juce::Result::ok();
}
