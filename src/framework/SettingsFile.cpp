#include "framework/SettingsFile.h"
#include "framework/BoundedInput.h"
#include "framework/LinearXmlReader.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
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
/** A temporary's name is the file's with a dot before and ".saving-" and 16 hex digits after. Builds
    before this one named theirs ".tmp-" and up to 16 hex digits, and their removal takes any unlocked
    file of that form: a new name keeps this build's temporaries out of their reach. */
const char* const temporaryTag = ".saving-";
constexpr size_t temporaryDigits = 16;
constexpr size_t temporaryNameExtra = 1 + 8 + temporaryDigits;
const char* const olderTemporaryTag = ".tmp-";
constexpr size_t olderTemporaryNameExtra = 1 + 5 + 16;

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

/** O_PATH: a folder the user may search and write but not read is still where the file goes. */
Descriptor openFolder (int at, const std::string& path)
{
    return Descriptor (::openat (at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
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

/** Finds the file a save of `path` must replace, the file the kernel opens when a start reads the path.
    Each link's own text is read and its folder part opened by the kernel from the link's folder, so
    every folder on the way is resolved under the kernel's rules (a missing folder, too many links); the
    kernel is also asked to follow each link (fs.protected_symlinks), a dangling one being fine. Nothing
    is read back from /proc: the name the kernel gives an open file there turns into "NAME (deleted)"
    once another save replaces it, and /proc may not be mounted at all. A missing folder of the path
    itself is made, as on a first start. Why the path is refused, or nothing. */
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

        if (const Descriptor followed (
                ::openat (target.folder.get(), target.name.c_str(), O_PATH | O_CLOEXEC));
            !followed && errno != ENOENT)
            return describeError ("its path cannot be followed");

        std::string next;
        if (!readLink (target.folder.get(), target.name, next))
        {
            // No longer a link, or gone: something replaced it meanwhile; look again.
            if (errno == EINVAL || errno == ENOENT)
                continue;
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

/** Whether `name` is the prefix followed by `minDigits` to `maxDigits` lowercase hex digits, nothing
    else. */
bool hasPrefixAndDigits (const char* name, const std::string& prefix, size_t minDigits, size_t maxDigits)
{
    if (std::strncmp (name, prefix.c_str(), prefix.size()) != 0)
        return false;
    const auto* digits = name + prefix.size();
    const auto numDigits = std::strlen (digits);
    return numDigits >= minDigits && numDigits <= maxDigits
           && std::strspn (digits, "0123456789abcdef") == numDigits;
}

/** The start of a file's temporary names, with `tag` after the name. A name near NAME_MAX gives up its
    end, cut where a character starts, so that every temporary's name stays within NAME_MAX. */
std::string temporaryPrefix (const std::string& name, const char* tag, size_t extra)
{
    const size_t room = NAME_MAX - extra;
    auto kept = name.size();
    if (kept > room)
        for (kept = room; kept > 0 && ((unsigned char) name[kept] & 0xc0) == 0x80;)
            --kept;
    return "." + name.substr (0, kept) + tag;
}

void reachSavePoint (SettingsFile::SavePoint point)
{
    if (&settingsSavePointHook != nullptr && settingsSavePointHook != nullptr)
        settingsSavePointHook (point);
}

/** Whether `name` in the folder still names the file open at `descriptor`. */
bool namesOpenFile (int folder, const char* name, int descriptor)
{
    struct stat named = {}, open = {};
    return ::fstatat (folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat (descriptor, &open) == 0
           && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

/** Removes the temporary files saves cut short (the process killed) left beside the target: its own
    only, regular files by their exact name, and only one no save holds locked. `listing` is the folder
    open for reading, its lock held exclusively: an older build's save holds that lock shared from before
    it makes its temporary until it has locked it. */
void removeLeftTemporaries (int listing, const std::string& name)
{
    const auto listed = ::openat (listing, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    auto* folder = ::fdopendir (listed);
    if (folder == nullptr)
    {
        ::close (listed);
        return;
    }
    // This build's names, and older builds' whose saves were cut short.
    const auto prefix = temporaryPrefix (name, temporaryTag, temporaryNameExtra);
    const auto olderPrefix = temporaryPrefix (name, olderTemporaryTag, olderTemporaryNameExtra);
    while (const auto* entry = ::readdir (folder))
    {
        if (!hasPrefixAndDigits (entry->d_name, prefix, temporaryDigits, temporaryDigits)
            && !hasPrefixAndDigits (entry->d_name, olderPrefix, 1, 16))
            continue;
        const Descriptor left (::openat (::dirfd (folder), entry->d_name,
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status = {};
        if (!left || ::fstat (left.get(), &status) != 0 || !S_ISREG (status.st_mode)
            || ::flock (left.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        reachSavePoint (SettingsFile::SavePoint::removingTemporary);
        // Locked, and still at that name: nobody's save is writing it.
        if (namesOpenFile (::dirfd (folder), entry->d_name, left.get()))
            ::unlinkat (::dirfd (folder), entry->d_name, 0);
    }
    ::closedir (folder);
}

/** Makes a new temporary file for the target, locked so that no removal takes it: its descriptor, its
    name in `temporary`; or none, and `failure` set. */
Descriptor makeTemporary (int folder, const std::string& name, bool exists, std::string& temporary,
                          juce::String& failure)
{
    const auto prefix = temporaryPrefix (name, temporaryTag, temporaryNameExtra);
    for (int i = 0; i < maxTemporaryNameTries; ++i)
    {
        // From the kernel, not a clock-seeded generator: saves of several threads or processes start in
        // the same millisecond. The clock is the fallback, a collision costs one more try.
        unsigned long long bits = 0;
        if (::getrandom (&bits, sizeof (bits), GRND_NONBLOCK) != (ssize_t) sizeof (bits))
            bits = (unsigned long long) juce::Time::getHighResolutionTicks() * 0x9e3779b97f4a7c15ull
                   ^ (unsigned long long) ::getpid() ^ (unsigned long long) i;
        char digits[temporaryDigits + 1];
        std::snprintf (digits, sizeof (digits), "%016llx", bits);
        temporary = prefix + digits;
        // A new file gets JUCE's mode under the user's umask; the final mode is set later.
        Descriptor made;
        do
            made = Descriptor (::openat (folder, temporary.c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                         exists ? 0600 : 0644));
        while (!made && errno == EINTR);
        if (!made && errno == EEXIST)
            continue;
        if (!made)
        {
            failure = describeError ("cannot make a temporary file beside it");
            return {};
        }
        reachSavePoint (SettingsFile::SavePoint::temporaryCreated);
        // Between the create and the lock, a removal may have taken it: then it holds the lock, or the
        // name is gone. Where there are no locks, there is no removal either.
        if (::flock (made.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (!namesOpenFile (folder, temporary.c_str(), made.get()))
            continue;
        return made;
    }
    failure = "no free name for a temporary file beside it";
    return {};
}

/** What a save did: why it failed (the target as it was), or else what was not done after the rename. */
struct SaveResult
{
    juce::String failure;
    juce::String notDurable;
};

/** Writes the text to a new file beside the target, with the target's mode, renames it over the
    target and syncs the folder: a failure before the rename leaves the target as it was, and no
    temporary file of this save behind.

    No save waits for another: each temporary is locked by its save and checked to be still its own
    after the lock, so no removal takes a live one. Leftovers are removed under the folder's lock taken
    exclusively without waiting (older builds hold it shared while they make and lock theirs); when
    another holds it, or the folder cannot be read, or the file system has no locks, the removal is left
    to a later save. */
SaveResult replaceContent (const SaveTarget& target, const juce::String& text)
{
    SaveResult result;
    const auto folder = target.folder.get();
    // Opened for reading, as listing, locking and syncing the folder need; a folder that can be written
    // and searched but not read is saved into without those.
    const Descriptor listing (::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto cannotListWhy = listing ? juce::String() : describeError ("cannot open its folder");
    if (listing && ::flock (listing.get(), LOCK_EX | LOCK_NB) == 0)
    {
        reachSavePoint (SettingsFile::SavePoint::removingLeftTemporaries);
        removeLeftTemporaries (listing.get(), target.name);
        ::flock (listing.get(), LOCK_UN);
    }

    struct stat status = {};
    const bool exists = ::fstatat (folder, target.name.c_str(), &status, 0) == 0;
    std::string temporary;
    const auto descriptor = makeTemporary (folder, target.name, exists, temporary, result.failure);
    if (!descriptor)
        return result;
    reachSavePoint (SettingsFile::SavePoint::temporaryMade);

    auto& failure = result.failure;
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
        return result;
    }
    // The rename is durable only once the folder is; a file system that cannot sync a folder has
    // nothing more to make durable. The file holds the new text either way.
    if (!listing)
        result.notDurable = cannotListWhy;
    else if (::fsync (listing.get()) != 0 && errno != EINVAL)
        result.notDurable = describeError ("cannot sync its folder after the rename");
    return result;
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

    const auto result = replaceContent (target, text);
    if (result.failure.isNotEmpty())
    {
        report ("not saved: " + result.failure);
        return false;
    }
    needsWriting = false;
    if (result.notDurable.isNotEmpty())
        report ("saved, but not yet durable (a power cut may bring the previous file back): "
                + result.notDurable);
    else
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
