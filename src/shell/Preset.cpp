/*
 * Reads and writes a preset as gzip-compressed, single-line XML: one element whose attributes hold
 * a base64 parameter block and three text fields. Loading checks the extension, reads the file
 * under a size cap, inflates under a text cap and parses at most one element. It then decodes the
 * block, refusing sizes its text could not hold, and requires the block to read whole. Only after
 * all of that are the members replaced, so a failed load keeps the previous preset. Saving writes
 * a hidden temporary file and renames it over the target.
 */
#include "shell/Preset.h"
#include "framework/BoundedInput.h"
#include "framework/LinearXmlReader.h"
#include "framework/ParameterBlockReader.h"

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

/** The one element of a preset, or nothing when the text is not one well-formed element. */
std::vector<LinearXmlReader::Element> presetElement (const juce::MemoryBlock& text)
{
    // Depth and element count of 1 make text with a child element or a second element come back
    // empty.
    LinearXmlReader::Limits limits;
    limits.maxDepth = 1;
    limits.maxElements = 1;
    limits.maxAttributesPerElement = Preset::maxAttributes;
    return LinearXmlReader::read (static_cast<const char*> (text.getData()), text.getSize(), limits);
}

/** Decodes the block's text form, refusing a size its characters could not have encoded (a size taken
    on trust would let a file ask for any amount of memory). */
bool decodeBlock (const juce::String& encoded, juce::MemoryBlock& block)
{
    const int dot = encoded.indexOfChar ('.');
    // A missing dot gives -1 and a leading dot gives 0, so both are refused; at most 10 digits
    // keeps the size, times 8, well inside int64.
    if (dot <= 0 || dot > 10)
        return false;

    const auto sizeText = encoded.substring (0, dot);
    if (!sizeText.containsOnly ("0123456789"))
        return false;

    const auto numBytes = sizeText.getLargeIntValue();
    const auto numChars = (juce::int64) (encoded.length() - dot - 1);
    // Each character carries 6 bits: a size of 3 needs 24 bits, so "3." followed by 4 characters
    // passes, while 3 characters give only 18 bits and are refused.
    if (numBytes * 8 > numChars * 6)
        return false;

    return block.fromBase64Encoding (encoded);
}

/** An empty block carries no values; any other block must read whole. */
bool isWholeBlock (const juce::MemoryBlock& block)
{
    if (block.isEmpty())
        return true;

    // Reads the block in place without copying it; the entries are discarded, since only whether
    // the block parses completely matters.
    juce::MemoryInputStream in (block, false);
    juce::Array<ParameterBlockReader::Entry> entries;
    return ParameterBlockReader::readBlock (in, entries);
}

} // namespace

void Preset::setFileExtension (const juce::String& newExtension)
{
    // An empty name keeps the current extension.
    if (newExtension.isEmpty())
        return;

    // Dots and spaces are dropped and the case lowered, so ". ZPR" becomes "zpr"; hasExtension
    // then compares ignoring case.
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

    juce::MemoryBlock bytes;
    // An oversized file is reported as not a preset, while the other read failures are reported as
    // unopenable.
    switch (BoundedInput::readRegularFile (fileToLoad, (size_t) maxFileBytes, bytes))
    {
    case BoundedInput::FileRead::ok:
        break;
    case BoundedInput::FileRead::tooLarge:
        return juce::Result::fail (notAPresetFile);
    case BoundedInput::FileRead::missing:
    case BoundedInput::FileRead::notRegular:
    case BoundedInput::FileRead::unreadable:
        return juce::Result::fail (couldNotOpen);
    }

    const auto result = loadFromBytes (bytes.getData(), bytes.getSize());
    if (result.wasOk())
        file = fileToLoad;
    return result;
}

juce::Result Preset::loadFromBytes (const void* bytes, size_t numBytes)
{
    juce::MemoryBlock inflated;
    // The inflated text is bounded by maxTextBytes, and any failure to inflate is reported as not
    // a preset.
    if (!BoundedInput::inflate (bytes, numBytes, maxTextBytes, inflated))
        return juce::Result::fail (notAPresetFile);

    const auto elements = presetElement (inflated);
    const auto* encoded = elements.empty() ? nullptr : elements.front().findAttribute (dataAttribute);
    juce::MemoryBlock block;
    // Short-circuits in order, so decoding runs only on a present attribute, and the block is
    // parsed only once it has decoded.
    if (encoded == nullptr || !decodeBlock (*encoded, block) || !isWholeBlock (block))
        return juce::Result::fail (notAPresetFile);

    const auto& element = elements.front();
    // A missing optional attribute reads as an empty string, so a preset without it still loads.
    const auto text = [&element] (const char* name)
    {
        const auto* value = element.findAttribute (name);
        return value != nullptr ? *value : juce::String();
    };
    // Nothing is assigned until every check above has passed.
    data = std::move (block);
    instrument = text (instrumentAttribute);
    library = text (libraryAttribute);
    microphonePosition = text (microphoneAttribute);
    return juce::Result::ok();
}

void Preset::writeTo (juce::OutputStream& destination) const
{
    juce::XmlElement element (elementName);
    // The block's text form is the size, a dot and the characters that decodeBlock checks on load.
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
    // The name is passed by reference, so the caller sees the change: "song.txt" becomes "song"
    // with the preset extension in place of ".txt".
    if (!hasExtension (fileToSave))
        fileToSave = fileToSave.withFileExtension (extension);

    // The preset folder is made on the first save into it.
    fileToSave.getParentDirectory().createDirectory();

    // Written beside the old file and renamed over it once complete, so a failed write loses nothing.
    const juce::TemporaryFile temporary (fileToSave, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        // The inner scope closes the stream before the rename below.
        juce::FileOutputStream out (temporary.getFile(), fileBufferSize);
        if (out.openedOk())
        {
            writeTo (out);
            out.flush();
            // The status catches a write that failed partway, such as a full disk.
            written = out.getStatus().wasOk();
        }
    }

    // Both a failed write and a failed rename are reported as the same error, and in either case
    // the target file is left untouched.
    if (!written || !temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail (noWritePermission);

    file = fileToSave;
    return juce::Result::ok();
}
