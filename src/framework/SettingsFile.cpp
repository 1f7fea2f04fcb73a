#include "framework/SettingsFile.h"
#include "framework/BoundedInput.h"
#include "framework/LinearXmlReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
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
/** A temporary's name is the file's with a dot before and ".tmp-" and up to 16 hex digits after. */
constexpr size_t temporaryNameExtra = 1 + 5 + 16;

juce::String describeError (const char* what)
{
    return juce::String (what) + ": " + juce::String::fromUTF8 (std::strerror (errno));
}

/** A descriptor closed when it goes. */
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor (int d) noexcept : descriptor (d) {}
    Descriptor (Descriptor&& other) noexcept : descriptor (std::exchange (other.descriptor, -1)) {}
    Descriptor& operator= (Descriptor&& other) noexcept
    {
        std::swap (descriptor, other.descriptor);
        return *this;
    }
    ~Descriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }
    int get() const noexcept { return descriptor; }
    explicit operator bool() const noexcept { return descriptor >= 0; }

private:
    int descriptor = -1;
};

/** The file a save replaces: a name in an open folder, which is not a link (or not there yet). */
struct SaveTarget
{
    Descriptor folder;
    std::string name;
};

Descriptor openFolder (int at, const std::string& path)
{
    return Descriptor (::openat (at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool readLink (int at, const std::string& path, std::string& text)
{
    char buffer[PATH_MAX];
    const auto length = ::readlinkat (at, path.c_str(), buffer, sizeof (buffer));
    if (length < 0)
        return false;
    if ((size_t) length >= sizeof (buffer))
    {
        errno = ENAMETOOLONG;
        return false;
    }
    text.assign (buffer, (size_t) length);
    return true;
}

/** Finds the file a save of `path` must replace, the file the kernel opens when a start reads the path:
    the kernel resolves every part (the links it follows under its own rules, such as
    fs.protected_symlinks, a missing folder, too many links), and only a link the kernel found dangling
    is read here, its folder part again opened by the kernel. A missing folder of the path itself is
    made, as on a first start. Why the path is refused, or nothing. */
juce::String findSaveTarget (const juce::File& path, SaveTarget& target)
{
    const auto full = path.getFullPathName().toStdString();
    const auto slash = full.rfind ('/');
    const auto folderPath =
        slash == 0 || slash == std::string::npos ? std::string ("/") : full.substr (0, slash);
    target.name = full.substr (slash + 1);
    target.folder = openFolder (AT_FDCWD, folderPath);
    if (!target.folder && errno == ENOENT)
    {
        // mkdir resolves each part as the kernel does; a folder a link leads nowhere through is not made.
        if (const auto made = path.getParentDirectory().createDirectory(); made.failed())
            return "its folder cannot be made: " + made.getErrorMessage();
        target.folder = openFolder (AT_FDCWD, folderPath);
    }
    if (!target.folder)
        return describeError ("its path cannot be followed");

    for (int links = 0;;)
    {
        struct stat status = {};
        if (::fstatat (target.folder.get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? juce::String() : describeError ("its path cannot be followed");
        if (!S_ISLNK (status.st_mode))
            return {};
        if (++links > maxLinksFollowed)
        {
            errno = ELOOP;
            return describeError ("its path cannot be followed");
        }

        std::string next;
        const Descriptor followed (::openat (target.folder.get(), target.name.c_str(), O_PATH | O_CLOEXEC));
        if (followed)
        {
            // Where the kernel's own resolution ended: a path without links.
            if (!readLink (AT_FDCWD, "/proc/self/fd/" + std::to_string (followed.get()), next))
                return describeError ("its path cannot be followed");
        }
        // Dangling, and the kernel was willing to follow it: the file is made where the link leads.
        else if (errno != ENOENT || !readLink (target.folder.get(), target.name, next))
        {
            return describeError ("its path cannot be followed");
        }

        const auto cut = next.rfind ('/');
        target.name = cut == std::string::npos ? next : next.substr (cut + 1);
        if (target.name.empty() || target.name == "." || target.name == "..")
        {
            errno = EISDIR;
            return describeError ("its path cannot be followed");
        }
        if (cut != std::string::npos)
        {
            auto folder =
                openFolder (target.folder.get(), cut == 0 ? std::string ("/") : next.substr (0, cut));
            if (!folder)
                return describeError ("its path cannot be followed");
            target.folder = std::move (folder);
        }
    }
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

/** The start of the target's temporary files' names. A name near NAME_MAX gives up its end, cut where
    a character starts, so that every temporary's name stays within NAME_MAX. */
std::string temporaryPrefix (const std::string& name)
{
    constexpr size_t room = NAME_MAX - temporaryNameExtra;
    auto kept = name.size();
    if (kept > room)
        for (kept = room; kept > 0 && ((unsigned char) name[kept] & 0xc0) == 0x80;)
            --kept;
    return "." + name.substr (0, kept) + ".tmp-";
}

void reachSavePoint (SettingsFile::SavePoint point)
{
    if (&settingsSavePointHook != nullptr && settingsSavePointHook != nullptr)
        settingsSavePointHook (point);
}

/** Removes the temporary files saves cut short (the process killed) left beside the target: its own
    only, regular files by their exact name. Called only while no save is in progress in the folder (its
    lock held exclusively); a temporary an older build's save holds the lock of stays all the same. */
void removeLeftTemporaries (const SaveTarget& target)
{
    auto* folder = ::fdopendir (::openat (target.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder == nullptr)
        return;
    const auto prefix = temporaryPrefix (target.name);
    while (const auto* entry = ::readdir (folder))
    {
        if (!isTemporaryName (entry->d_name, prefix))
            continue;
        const Descriptor left (::openat (::dirfd (folder), entry->d_name,
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status = {};
        if (left && ::fstat (left.get(), &status) == 0 && S_ISREG (status.st_mode)
            && ::flock (left.get(), LOCK_EX | LOCK_NB) == 0)
            ::unlinkat (::dirfd (folder), entry->d_name, 0);
    }
    ::closedir (folder);
}

/** Writes the text to a new file beside the target, with the target's mode, renames it over the
    target and syncs the folder: a failure at any point leaves the target as it was, and no temporary
    file of this save behind.

    Every save holds its folder's lock shared from before it makes its temporary until the folder is
    synced; leftovers are removed only under the lock held exclusively, taken without waiting (when a
    save of any process is in progress the removal is left to a later save). Where the file system has
    no locks the save goes on without, and removes nothing: it cannot tell a live temporary from a dead
    one. Why it failed, or nothing. */
juce::String replaceContent (const SaveTarget& target, const juce::String& text)
{
    const auto folder = target.folder.get();
    if (::flock (folder, LOCK_EX | LOCK_NB) == 0)
    {
        reachSavePoint (SettingsFile::SavePoint::removingLeftTemporaries);
        removeLeftTemporaries (target);
    }
    reachSavePoint (SettingsFile::SavePoint::waitingForFolder);
    // Turns an exclusive lock into a shared one. No lock at all (ENOLCK, EOPNOTSUPP, EINVAL, or EBADF
    // from NFS's emulation on a folder) is no reason to lose the save.
    while (::flock (folder, LOCK_SH) != 0 && errno == EINTR)
    {
    }

    struct stat status = {};
    const bool exists = ::fstatat (folder, target.name.c_str(), &status, 0) == 0;
    const auto prefix = temporaryPrefix (target.name);
    std::string temporary;
    Descriptor descriptor;
    for (int i = 0; i < maxTemporaryNameTries && !descriptor; ++i)
    {
        temporary = prefix + juce::String::toHexString (juce::Random().nextInt64()).toStdString();
        // A new file gets JUCE's mode under the user's umask; the final mode is set below.
        descriptor = Descriptor (::openat (folder, temporary.c_str(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                           exists ? 0600 : 0644));
        if (!descriptor && errno != EEXIST)
            return describeError ("cannot make a temporary file beside it");
    }
    if (!descriptor)
        return "no free name for a temporary file beside it";
    // Older builds' removal of left temporaries skips a locked one; theirs are honoured the same way.
    ::flock (descriptor.get(), LOCK_EX | LOCK_NB);
    reachSavePoint (SettingsFile::SavePoint::temporaryMade);

    juce::String failure;
    if (exists && ::fchmod (descriptor.get(), status.st_mode & 07777) != 0)
        failure = describeError ("cannot give the temporary file the file's mode");
    const auto* data = text.toRawUTF8();
    for (auto left = text.getNumBytesAsUTF8(); failure.isEmpty() && left > 0;)
    {
        const auto written = ::write (descriptor.get(), data, left);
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
    if (failure.isEmpty() && ::fsync (descriptor.get()) != 0)
        failure = describeError ("cannot write the temporary file");
    reachSavePoint (SettingsFile::SavePoint::beforeRename);
    if (failure.isEmpty() && ::renameat (folder, temporary.c_str(), folder, target.name.c_str()) != 0)
        failure = describeError ("cannot rename the temporary file over it");
    if (failure.isNotEmpty())
    {
        ::unlinkat (folder, temporary.c_str(), 0);
        return failure;
    }
    // The rename is durable only once the folder is; a file system that cannot sync a folder has
    // nothing more to make durable.
    if (::fsync (folder) != 0 && errno != EINVAL)
        return describeError ("cannot sync its folder after the rename");
    return {};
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
    SaveTarget target;
    if (const auto refused = findSaveTarget (file, target); refused.isNotEmpty())
    {
        report ("not saved: " + refused);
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
