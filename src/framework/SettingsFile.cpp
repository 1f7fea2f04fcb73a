#include "framework/SettingsFile.h"
#include "framework/BoundedInput.h"
#include "framework/LinearXmlReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// JUCE's names for the properties forms.
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";
/** Ours, beside `val` when JUCE's writing of a value does not carry its bytes; JUCE's reader skips it. */
const char* const bytesAttribute = "bytes";
const char binaryMagic[] = "PROP";
const char compressedMagic[] = "CPRP";
constexpr size_t magicBytes = 4;

/** More names than this for a damaged file would mean a folder full of them: the first free one of
    these is taken, or else one made unique by the time. */
constexpr int maxNumberedNames = 100;

/** As the kernel gives up on a longer chain. */
constexpr int maxLinksFollowed = 40;
constexpr int maxTemporaryNameTries = 16;

/** The file a path leads to as the kernel resolves it: part by part, each link from the folder it
    really is in (so `..` in a link's text climbs from there, not from the path's text), at most
    maxLinksFollowed links in all. Below a part that does not exist the rest is taken as written, as a
    save creates it. No file, with errno set, when the kernel would refuse the path (ELOOP past the
    limit, a part that is not a folder, a link too long). */
juce::File followLinks (const juce::File& path)
{
    std::vector<std::string> parts; // still to walk, the next one last
    const auto pushParts = [&parts] (const std::string& text)
    {
        std::vector<std::string> split;
        for (size_t from = 0; from <= text.size();)
        {
            const auto slash = std::min (text.find ('/', from), text.size());
            split.push_back (text.substr (from, slash - from));
            from = slash + 1;
        }
        parts.insert (parts.end(), split.rbegin(), split.rend());
    };

    pushParts (path.getFullPathName().toStdString());
    std::string resolved; // holds no link; empty for the root
    int links = 0;
    bool missing = false;
    while (!parts.empty())
    {
        const auto part = std::move (parts.back());
        parts.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            resolved.erase (std::min (resolved.size(), resolved.rfind ('/')));
            continue;
        }
        const auto candidate = resolved + "/" + part;
        struct stat status = {};
        if (!missing && ::lstat (candidate.c_str(), &status) != 0)
        {
            if (errno != ENOENT)
                return {};
            missing = true;
        }
        if (!missing && S_ISLNK (status.st_mode))
        {
            if (++links > maxLinksFollowed)
            {
                errno = ELOOP;
                return {};
            }
            char target[PATH_MAX];
            const auto length = ::readlink (candidate.c_str(), target, sizeof (target));
            if (length < 0)
                return {};
            if ((size_t) length >= sizeof (target))
            {
                errno = ENAMETOOLONG;
                return {};
            }
            if (target[0] == '/')
                resolved.clear();
            pushParts (std::string (target, (size_t) length));
            continue;
        }
        if (!missing && !parts.empty() && !S_ISDIR (status.st_mode))
        {
            errno = ENOTDIR;
            return {};
        }
        resolved = candidate;
    }
    return juce::File (resolved.empty() ? juce::String ("/")
                                        : juce::String::fromUTF8 (resolved.data(), (int) resolved.size()));
}

juce::String describeError (const char* what)
{
    return juce::String (what) + ": " + juce::String::fromUTF8 (std::strerror (errno));
}

/** Whether a name in the target's folder is one of its temporary files: the prefix, then the 1 to 16
    hex digits replaceContent puts after it, and nothing else. */
bool isTemporaryName (const char* name, const std::string& prefix)
{
    if (std::strncmp (name, prefix.c_str(), prefix.size()) != 0)
        return false;
    const auto* digits = name + prefix.size();
    const auto numDigits = std::strlen (digits);
    return numDigits >= 1 && numDigits <= 16 && std::strspn (digits, "0123456789abcdef") == numDigits;
}

std::string temporaryPrefix (const juce::File& target)
{
    return ("." + target.getFileName() + ".tmp-").toStdString();
}

/** Removes the temporary files saves cut short (the process killed) left beside the target: its own
    only, regular files by their exact name, and none a save in progress holds the lock of. */
void removeLeftTemporaries (const juce::File& target)
{
    auto* folder = ::opendir (target.getParentDirectory().getFullPathName().toRawUTF8());
    if (folder == nullptr)
        return;
    const auto prefix = temporaryPrefix (target);
    while (const auto* entry = ::readdir (folder))
    {
        if (!isTemporaryName (entry->d_name, prefix))
            continue;
        const auto descriptor = ::openat (::dirfd (folder), entry->d_name,
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status = {};
        if (::fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode)
            && ::flock (descriptor, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat (::dirfd (folder), entry->d_name, 0);
        ::close (descriptor);
    }
    ::closedir (folder);
}

/** Writes the text to a new file beside the target, with the target's mode, and renames it over the
    target: a failure at any point leaves the target as it was. The new file is locked until it is
    renamed, so that another process's save leaves it alone. Why it failed, or nothing. */
juce::String replaceContent (const juce::File& target, const juce::String& text)
{
    removeLeftTemporaries (target);

    struct stat status = {};
    const bool exists = ::stat (target.getFullPathName().toRawUTF8(), &status) == 0;
    const auto prefix = temporaryPrefix (target);
    std::string temporary;
    int descriptor = -1;
    for (int i = 0; i < maxTemporaryNameTries && descriptor < 0; ++i)
    {
        temporary = target.getParentDirectory().getFullPathName().toStdString() + "/" + prefix
                    + juce::String::toHexString (juce::Random().nextInt64()).toStdString();
        // A new file gets JUCE's mode under the user's umask; the final mode is set below.
        descriptor =
            ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0644);
        if (descriptor < 0 && errno != EEXIST)
            return describeError ("cannot make a temporary file beside it");
        // Another save removing left files took it first: it goes, another name is tried.
        if (descriptor >= 0 && ::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (descriptor);
            descriptor = -1;
        }
    }
    if (descriptor < 0)
        return "no free name for a temporary file beside it";

    juce::String failure;
    if (exists && ::fchmod (descriptor, status.st_mode & 07777) != 0)
        failure = describeError ("cannot give the temporary file the file's mode");
    const auto* data = text.toRawUTF8();
    for (auto left = text.getNumBytesAsUTF8(); failure.isEmpty() && left > 0;)
    {
        const auto written = ::write (descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            failure = describeError ("cannot write the temporary file");
            break;
        }
        data += written;
        left -= (size_t) written;
    }
    if (failure.isEmpty() && ::fsync (descriptor) != 0)
        failure = describeError ("cannot write the temporary file");
    if (failure.isEmpty() && std::rename (temporary.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        failure = describeError ("cannot rename the temporary file over it");
    if (failure.isNotEmpty())
        ::unlink (temporary.c_str());
    ::close (descriptor);
    return failure;
}

/** The bytes JUCE's reader gives back for JUCE's writing of a text: each character JUCE's decoder makes
    of its bytes, up to the first it makes a zero of, encoded again. Equal to the text's own bytes unless
    they are not UTF-8 as JUCE encodes it (a truncated sequence, a Latin-1 byte in a file name). */
std::string asJuceReadsItsWriting (const juce::String& text)
{
    std::string bytes;
    for (auto p = text.getCharPointer();;)
    {
        const auto c = p.getAndAdvance();
        if (c == 0)
            break;
        char encoded[8];
        juce::CharPointer_UTF8 end (encoded);
        end.write (c);
        bytes.append (encoded, (size_t) (end.getAddress() - encoded));
    }
    return bytes;
}

bool sameBytes (const juce::String& a, const juce::String& b)
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
}

/** A value's own bytes from the `bytes` attribute (two lowercase hex digits a byte), taken only when
    they are what `val` holds as JUCE reads it, so that a hand edit of `val` wins. */
bool readExactBytes (const juce::String& hex, const juce::String& value, juce::String& exact)
{
    const auto numDigits = hex.getNumBytesAsUTF8();
    if (numDigits == 0 || numDigits % 2 != 0)
        return false;
    std::string bytes;
    const auto* digits = hex.toRawUTF8();
    const auto digitValue = [] (char d) {
        return d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
    };
    for (size_t i = 0; i < numDigits; i += 2)
    {
        const auto high = digitValue (digits[i]), low = digitValue (digits[i + 1]);
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return false;
        bytes += (char) (high * 16 + low);
    }
    exact = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
    return asJuceReadsItsWriting (exact) == value.toRawUTF8();
}

/** JUCE's writer stores a value that parses as XML (the Standalone's audio device set-up) as an element
    of its own; its reader hands back the first thing inside VALUE, an element or a run of text, as one
    line of text, and so does this. */
juce::String firstContentAsText (const std::vector<LinearXmlReader::Element>& elements, size_t value)
{
    const auto& valueElement = elements[value];
    if (!valueElement.texts.empty() && valueElement.texts.front().afterChildren == 0)
    {
        const std::unique_ptr<juce::XmlElement> text (
            juce::XmlElement::createTextElement (valueElement.texts.front().text));
        return text->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }

    return LinearXmlReader::toText (elements, value + 1);
}

bool parseXml (const char* text, size_t numBytes, juce::StringPairArray& values)
{
    LinearXmlReader::Limits limits;
    limits.maxDepth = SettingsFile::maxDepth;
    limits.maxElements = SettingsFile::maxElements;
    limits.maxAttributesPerElement = SettingsFile::maxAttributesPerElement;
    limits.keepText = true;
    // JUCE's writer stores an element value with any names its reader took; a value that still breaks
    // a rule inside costs that value alone.
    limits.juceNames = true;
    limits.keepOtherChildren = true;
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
        if (e.damaged || name == nullptr || name->isEmpty())
            continue;
        const auto* value = e.findAttribute (valueAttribute);
        const auto* bytes = e.findAttribute (bytesAttribute);
        juce::String exact;
        values.set (*name, e.numChildElements > 0 || !e.texts.empty() ? firstContentAsText (elements, i)
                           : value == nullptr                         ? juce::String()
                           : bytes != nullptr && readExactBytes (*bytes, *value, exact) ? exact
                                                                                        : *value);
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
    juce::StringPairArray read (false);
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
    if (read == BoundedInput::FileRead::unreadable)
    {
        whyNotSaved = describeError ("it could not be read at the start, and is kept for a later start");
        // Nothing is wrong with what it holds, as far as anyone knows: it stays for a later start.
        loaded = Loaded::unreadable;
        return;
    }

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
        whyNotSaved = describeError ("it is damaged and could not be moved aside");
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

    if (file == juce::File())
        return false;
    if (loaded == Loaded::keptDamaged || loaded == Loaded::unreadable)
    {
        report ("not saved: " + whyNotSaved);
        return false;
    }
    const auto target = followLinks (file);
    if (target == juce::File())
    {
        report ("not saved: " + describeError ("its path cannot be followed"));
        return false;
    }
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
    {
        report ("not saved: its folder cannot be made: " + made.getErrorMessage());
        return false;
    }

    const auto text = toText();
    if (const auto reason = findWhyNotReadBackEqual (text); reason.isNotEmpty())
    {
        report ("not saved: " + reason);
        return false;
    }

    if (const auto failure = replaceContent (target, text); failure.isNotEmpty())
    {
        report ("not saved: " + failure);
        return false;
    }
    needsWriting = false;
    lastReport.clear();
    return true;
}

juce::String SettingsFile::toText()
{
    const juce::ScopedLock sl (getLock());
    juce::XmlElement doc (fileTag);
    const auto& stored = getAllProperties();
    for (int i = 0; i < stored.size(); ++i)
    {
        // Always as an attribute: a value is never parsed on its way out.
        auto* e = doc.createNewChildElement (valueTag);
        const auto& value = stored.getAllValues()[i];
        e->setAttribute (nameAttribute, stored.getAllKeys()[i]);
        e->setAttribute (valueAttribute, value);
        // The bytes themselves: getNumBytesAsUTF8 counts what JUCE decodes, which may end earlier.
        const auto* bytes = value.toRawUTF8();
        if (asJuceReadsItsWriting (value) != bytes)
            e->setAttribute (bytesAttribute, juce::String::toHexString (bytes, (int) std::strlen (bytes), 0));
    }
    return doc.toString();
}

juce::String SettingsFile::findWhyNotReadBackEqual (const juce::String& text)
{
    const juce::ScopedLock sl (getLock());
    const auto& stored = getAllProperties();
    const auto numBytes = std::strlen (text.toRawUTF8());
    if (numBytes > maxFileBytes)
        return "it would be larger than the " + juce::String (maxFileBytes) + " bytes a start reads";
    if (stored.size() > maxKeys)
        return "it would hold more than the " + juce::String (maxKeys) + " keys a start reads";

    juce::StringPairArray read (false);
    if (!parse (juce::MemoryBlock (text.toRawUTF8(), numBytes), read))
        return "it would not read back";
    for (int i = 0; i < stored.size(); ++i)
    {
        const auto& key = stored.getAllKeys()[i];
        if (i >= read.size() || !sameBytes (read.getAllKeys()[i], key)
            || !sameBytes (read.getAllValues()[i], stored.getAllValues()[i]))
            return "the value of \"" + key + "\" would not read back as it is";
    }
    return read.size() == stored.size() ? juce::String() : "it would read back more keys than it holds";
}

void SettingsFile::report (const juce::String& what)
{
    // Once, however often the timer tries again: the next message is another fault or a success.
    if (what == lastReport)
        return;
    lastReport = what;
    juce::Logger::writeToLog ("Settings file " + file.getFullPathName() + ": " + what);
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
