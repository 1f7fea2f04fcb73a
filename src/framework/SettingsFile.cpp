#include "framework/SettingsFile.h"
#include "framework/BoundedInput.h"
#include "framework/LinearXmlReader.h"

#include <cstring>

namespace
{
// JUCE's names for the properties forms.
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";
const char binaryMagic[] = "PROP";
const char compressedMagic[] = "CPRP";
constexpr size_t magicBytes = 4;

/** More names than this for a damaged file would mean a folder full of them: the first free one of
    these is taken, or else one made unique by the time. */
constexpr int maxNumberedNames = 100;

bool parseXml (const char* text, size_t numBytes, juce::StringPairArray& values)
{
    LinearXmlReader::Limits limits;
    limits.maxDepth = SettingsFile::maxDepth;
    limits.maxElements = SettingsFile::maxElements;
    limits.maxAttributesPerElement = 8;
    const auto elements = LinearXmlReader::read (text, numBytes, limits);
    if (elements.empty() || elements.front().name != fileTag)
        return false;

    int numKeys = 0;
    for (size_t i = 1; i < elements.size(); ++i)
    {
        const auto& e = elements[i];
        if (e.parent != 0 || e.name != valueTag)
            continue;
        if (++numKeys > SettingsFile::maxKeys)
            return false;
        const auto* name = e.findAttribute (nameAttribute);
        // A value that looked like XML was once stored as an element of its own; this plug-in never
        // writes one, and it is left out rather than rebuilt.
        if (name == nullptr || name->isEmpty() || e.numChildElements > 0)
            continue;
        const auto* value = e.findAttribute (valueAttribute);
        values.set (*name, value != nullptr ? *value : juce::String());
    }
    return true;
}

/** The binary form: a count, then each key and value as zero-ended UTF-8. */
bool parseBinary (const char* data, size_t numBytes, juce::StringPairArray& values)
{
    if (numBytes < 4)
        return false;
    const auto count = (int) juce::ByteOrder::littleEndianInt (data);
    if (count < 0 || count > SettingsFile::maxKeys)
        return false;

    const char* p = data + 4;
    const char* const end = data + numBytes;
    const auto readString = [&] (juce::String& s)
    {
        const auto* zero = static_cast<const char*> (std::memchr (p, 0, (size_t) (end - p)));
        if (zero == nullptr || !juce::CharPointer_UTF8::isValidString (p, (int) (zero - p)))
            return false;
        s = juce::String::fromUTF8 (p, (int) (zero - p));
        p = zero + 1;
        return true;
    };
    for (int i = 0; i < count; ++i)
    {
        juce::String key, value;
        if (!readString (key) || !readString (value))
            return false;
        if (key.isNotEmpty())
            values.set (key, value);
    }
    return true;
}
} // namespace

bool SettingsFile::parse (const juce::MemoryBlock& bytes, juce::StringPairArray& values)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    const auto size = bytes.getSize();
    juce::StringPairArray read;
    bool ok = false;
    if (size >= magicBytes && std::memcmp (data, binaryMagic, magicBytes) == 0)
    {
        ok = parseBinary (data + magicBytes, size - magicBytes, read);
    }
    else if (size >= magicBytes && std::memcmp (data, compressedMagic, magicBytes) == 0)
    {
        juce::MemoryBlock inflated;
        ok = BoundedInput::inflate (data + magicBytes, size - magicBytes, maxFileBytes, inflated)
             && parseBinary (static_cast<const char*> (inflated.getData()), inflated.getSize(), read);
    }
    else
    {
        ok = parseXml (data, size, read);
    }

    // All or nothing.
    if (ok)
        values = read;
    return ok;
}

juce::File SettingsFile::findNameForDamaged (const juce::File& f)
{
    const auto base = f.getFileName() + ".damaged";
    for (int i = 1; i <= maxNumberedNames; ++i)
    {
        const auto candidate = f.getSiblingFile (i == 1 ? base : base + "-" + juce::String (i));
        // lstat, not stat: a dangling link at that name is taken all the same.
        if (!candidate.existsAsFile() && !candidate.isDirectory() && !candidate.isSymbolicLink())
            return candidate;
    }
    return f.getSiblingFile (base + "-" + juce::String (juce::Time::currentTimeMillis()) + "-"
                             + juce::String (juce::Random().nextInt (1000000)));
}

SettingsFile::SettingsFile (const juce::File& f, int millisecondsBeforeSaving)
    : juce::PropertySet (false), file (f), saveDelayMs (millisecondsBeforeSaving)
{
    juce::MemoryBlock bytes;
    const auto read = BoundedInput::readRegularFile (file, maxFileBytes, bytes);
    if (read == BoundedInput::FileRead::missing)
        return;

    juce::StringPairArray values;
    if (read == BoundedInput::FileRead::ok && parse (bytes, values))
    {
        const juce::ScopedLock sl (getLock());
        getAllProperties() = values;
        loaded = Loaded::read;
        return;
    }

    // A plain rename: it neither opens nor follows what is there, a pipe, a device or a folder alike.
    const auto target = findNameForDamaged (file);
    if (std::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
    {
        movedAsideTo = target;
        loaded = Loaded::movedAside;
    }
    else
    {
        loaded = Loaded::keptDamaged;
    }
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    saveIfNeeded();
}

bool SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return !needsWriting || save();
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock sl (getLock());
    return needsWriting;
}

void SettingsFile::setNeedsToBeSaved (bool shouldBeSaved)
{
    const juce::ScopedLock sl (getLock());
    needsWriting = shouldBeSaved;
}

bool SettingsFile::save()
{
    const juce::ScopedLock sl (getLock());
    stopTimer();

    if (loaded == Loaded::keptDamaged || file == juce::File() || !file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement doc (fileTag);
    const auto& stored = getAllProperties();
    for (int i = 0; i < stored.size(); ++i)
    {
        // Always as an attribute: a value is never parsed on its way out.
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, stored.getAllKeys()[i]);
        e->setAttribute (valueAttribute, stored.getAllValues()[i]);
    }

    if (!doc.writeTo (file, {}))
        return false;
    needsWriting = false;
    return true;
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock sl (getLock());
    needsWriting = true;
    if (saveDelayMs > 0)
        startTimer (saveDelayMs);
    else
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    saveIfNeeded();
}
