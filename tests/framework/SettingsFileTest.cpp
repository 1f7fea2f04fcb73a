#include "framework/SettingsFile.h"
#include "framework/BoundedInput.h"
#include "FaultLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/** Logs into a list while it lives. */
struct CollectedLog : juce::Logger
{
    CollectedLog() { juce::Logger::setCurrentLogger (this); }
    ~CollectedLog() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

struct TestFolder
{
    TestFolder() { folder.getFile().createDirectory(); }
    ~TestFolder() { folder.getFile().deleteRecursively(); }
    juce::File operator/ (const char* name) const { return folder.getFile().getChildFile (name); }

    juce::TemporaryFile folder;
};

juce::StringPairArray awkwardValues()
{
    juce::StringPairArray values;
    values.set ("PluginVersion", "2.0.1");
    values.set ("ER-Morphing", "1");
    values.set ("markup", "& < > \" ' &amp; <VALUE/");
    values.set ("controls", "\t\x01\x1f line\nbreak\r");
    values.set (juce::String::fromUTF8 ("n\xc3\xa4me"),
                juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\x97\xa5\xd0\x96"), 5000));
    // A value that parses as XML, which JUCE's XML form stores as an element of its own (the
    // Standalone's audio device set-up).
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("audioOutputDeviceName", juce::String::fromUTF8 ("Ger\xc3\xa4t & \"1\""));
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:1");
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:2");
    values.set ("audioSetup", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    return values;
}

/** The values as JUCE's PropertiesFile writes them in one of its forms. */
bool writeWithJuce (const juce::File& path, juce::PropertiesFile::StorageFormat format,
                    const juce::StringPairArray& values)
{
    juce::PropertiesFile::Options options;
    options.storageFormat = format;
    juce::PropertiesFile written (path, options);
    written.getAllProperties() = values;
    return written.save();
}
} // namespace

// JUCE's writer makes each of its three forms; every value comes back as it was written.
TEST (SettingsFile, ReadsEachFormJuceWrites)
{
    const std::pair<const char*, juce::PropertiesFile::StorageFormat> forms[] = {
        {"XML", juce::PropertiesFile::storeAsXML},
        {"binary", juce::PropertiesFile::storeAsBinary},
        {"compressed binary", juce::PropertiesFile::storeAsCompressedBinary},
    };
    for (const auto& [what, format] : forms)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        const auto path = folder / "p.settings";
        ASSERT_TRUE (writeWithJuce (path, format, awkwardValues()));

        SettingsFile read (path, 3000);
        EXPECT_EQ (read.getLoaded(), SettingsFile::Loaded::read);
        EXPECT_EQ (read.getAllProperties(), awkwardValues());
    }
}

// What this class writes, JUCE's own reader reads the same (an older plug-in reads a newer file), and a
// value that looks like XML stays text.
TEST (SettingsFile, WritesWhatJuceReadsBack)
{
    TestFolder folder;
    const auto path = folder / "p.settings";
    auto values = awkwardValues();
    values.set ("looks like XML", "<a b=\"c\"/>");
    {
        SettingsFile written (path, 3000);
        for (const auto& key : values.getAllKeys())
            written.setValue (key, values[key]);
        EXPECT_TRUE (written.needsToBeSaved());
    }
    juce::PropertiesFile::Options options;
    juce::PropertiesFile juceRead (path, options);
    EXPECT_EQ (juceRead.getAllProperties(), values);
    EXPECT_EQ (SettingsFile (path, 3000).getAllProperties(), values);
}

// Bytes from a damaged disk: seeded mutations of each form (bytes changed, cut, markup and zero bytes
// put in) are read or refused, never more; what is read holds no more keys than the bound.
TEST (SettingsFile, MutatedFilesAreReadOrRefusedWholeWithinTheBounds)
{
    std::vector<juce::MemoryBlock> forms;
    for (const auto format : {juce::PropertiesFile::storeAsXML, juce::PropertiesFile::storeAsBinary,
                              juce::PropertiesFile::storeAsCompressedBinary})
    {
        TestFolder folder;
        ASSERT_TRUE (writeWithJuce (folder / "p.settings", format, awkwardValues()));
        juce::MemoryBlock bytes;
        ASSERT_TRUE ((folder / "p.settings").loadFileAsData (bytes));
        forms.push_back (bytes);
    }

    juce::Random random (41);
    const char inserts[] = {'<', '>', '&', '"', '\0', '/', '=', '!', '?', '\xff'};
    int read = 0;
    for (int round = 0; round < 3000; ++round)
    {
        auto bytes = forms[(size_t) round % forms.size()];
        for (int m = 1 + random.nextInt (4); --m >= 0;)
        {
            const auto at = (size_t) random.nextInt ((int) bytes.getSize());
            switch (random.nextInt (3))
            {
            case 0:
                bytes[at] = (char) random.nextInt (256);
                break;
            case 1:
                bytes.setSize (at);
                break;
            default:
                bytes.insert (&inserts[random.nextInt ((int) sizeof (inserts))], 1, at);
                break;
            }
            if (bytes.isEmpty())
                break;
        }
        juce::StringPairArray values;
        if (SettingsFile::parse (bytes, values))
        {
            ++read;
            EXPECT_LE (values.size(), SettingsFile::maxKeys);
        }
        else
        {
            EXPECT_EQ (values.size(), 0) << "refused whole";
        }
    }
    EXPECT_GT (read, 0);
}

namespace
{
/** Every key and value, one a line, keys by case: StringPairArray's own comparison may ignore case. */
juce::String listed (const juce::StringPairArray& values)
{
    juce::StringArray lines;
    for (int i = 0; i < values.size(); ++i)
        lines.add ("[" + values.getAllKeys()[i] + "]=[" + values.getAllValues()[i] + "]");
    lines.sort (false);
    return lines.joinIntoString ("\n");
}

juce::String readByJuce (const juce::File& path)
{
    juce::PropertiesFile::Options options;
    return listed (juce::PropertiesFile (path, options).getAllProperties());
}
} // namespace

// Files JUCE's PropertiesFile wrote, or that it reads: this class reads them as JUCE's reader does, in
// every form. Keys that differ only in case stay apart; a value stored as an element comes back as
// JUCE's one line of the first thing inside VALUE, text included; the device set-up JUCE writes with a
// default MIDI output has 9 attributes, one more must not make the file damaged.
TEST (SettingsFile, ReadsWhatJucesReaderReadsInEveryForm)
{
    juce::StringPairArray written (false);
    written.set ("Key", "1");
    written.set ("key", "2");
    written.set ("KEY", "3");
    written.set ("markup", "<b>bold &amp; <i>more</i></b>");
    written.set ("cdata", "<a><![CDATA[<raw> & text]]></a>");
    juce::XmlElement setup ("DEVICESETUP");
    for (int i = 0; i < 12; ++i)
        setup.setAttribute ("attribute" + juce::String (i), i);
    setup.createNewChildElement ("MIDIINPUT")->setAttribute ("identifier", "hw:1");
    written.set ("audioSetup", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    for (const auto format : {juce::PropertiesFile::storeAsXML, juce::PropertiesFile::storeAsBinary,
                              juce::PropertiesFile::storeAsCompressedBinary})
    {
        SCOPED_TRACE (format);
        TestFolder folder;
        const auto path = folder / "p.settings";
        ASSERT_TRUE (writeWithJuce (path, format, written));
        SettingsFile read (path, 3000);
        EXPECT_EQ (read.getLoaded(), SettingsFile::Loaded::read);
        EXPECT_EQ (listed (read.getAllProperties()), readByJuce (path));
        EXPECT_TRUE (listed (read.getAllProperties()).contains ("[key]=[2]"));
    }

    // By hand, as a user or another program may leave it: text and CDATA inside a value, comments and
    // line ends in them, space around an element.
    const char* const values[] = {
        "<VALUE name=\"text\">plain &amp; text</VALUE>",
        "<VALUE name=\"cdata\"><![CDATA[<raw> & text]]></VALUE>",
        "<VALUE name=\"space only\" val=\"attribute\">  \n  </VALUE>",
        "<VALUE name=\"space around\">\n  <DEVICESETUP a=\"1\"/>\n</VALUE>",
        "<VALUE name=\"mixed\"><p>one<!-- c -->two<q/>three<![CDATA[four]]>\r\nfive</p>after</VALUE>",
        "<VALUE name=\"text first\">before<p/></VALUE>",
    };
    for (const auto* value : values)
    {
        SCOPED_TRACE (value);
        TestFolder folder;
        const auto path = folder / "p.settings";
        ASSERT_TRUE (
            path.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>")
                                  + value + "</PROPERTIES>\n"));
        SettingsFile read (path, 3000);
        EXPECT_EQ (read.getLoaded(), SettingsFile::Loaded::read);
        EXPECT_EQ (listed (read.getAllProperties()), readByJuce (path));
    }
}

namespace
{
/** What a save left at a path: its content and mode, and the link's own text when it is one. */
struct Entry
{
    juce::String content;
    mode_t mode = 0;
    juce::String link;
};

Entry entryAt (const juce::File& f)
{
    Entry entry;
    struct stat status = {};
    if (::stat (f.getFullPathName().toRawUTF8(), &status) == 0)
        entry.mode = status.st_mode & 07777;
    entry.content = f.loadFileAsString();
    char target[4096];
    const auto length = ::readlink (f.getFullPathName().toRawUTF8(), target, sizeof (target));
    if (length > 0)
        entry.link = juce::String::fromUTF8 (target, (int) length);
    return entry;
}

/** The names in a folder, hidden ones included, sorted and joined by spaces. */
juce::String namesIn (const juce::File& folder)
{
    juce::StringArray names;
    if (auto* d = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (d))
            if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
                names.add (juce::String::fromUTF8 (entry->d_name));
        ::closedir (d);
    }
    names.sort (false);
    return names.joinIntoString (" ");
}

/** Builds the settings on a thread whose file system identity is another user's, so that permission
    bits deny even when the tests run as root (a thread's file system user id is its own). */
std::unique_ptr<SettingsFile> readAsAnotherUser (const juce::File& path)
{
    std::unique_ptr<SettingsFile> settings;
    std::thread reader (
        [&]
        {
            if (::geteuid() == 0)
                ::setfsuid (65534);
            settings = std::make_unique<SettingsFile> (path, 3000);
        });
    reader.join();
    return settings;
}

/** Builds the settings with every descriptor the process may have in use, as a host at its limit. */
std::unique_ptr<SettingsFile> readWithNoDescriptorLeft (const juce::File& path)
{
    struct rlimit limit = {};
    ::getrlimit (RLIMIT_NOFILE, &limit);
    auto lowered = limit;
    lowered.rlim_cur = std::min<rlim_t> (limit.rlim_cur, 1024);
    ::setrlimit (RLIMIT_NOFILE, &lowered);
    std::vector<int> held;
    for (int d; (d = ::open ("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.push_back (d);
    const bool exhausted = errno == EMFILE;
    auto settings = std::make_unique<SettingsFile> (path, 3000);
    for (const auto d : held)
        ::close (d);
    ::setrlimit (RLIMIT_NOFILE, &limit);
    EXPECT_TRUE (exhausted);
    return settings;
}
} // namespace

// A sound file that cannot be read at this moment is not damaged: it stays where it is, the settings
// start empty for this run and are never saved over it, and the next start reads it.
TEST (SettingsFile, AFileThatCannotBeReadNowStaysAndIsNeverSavedOver)
{
    const std::pair<const char*, std::function<std::unique_ptr<SettingsFile> (const juce::File&)>> cases[] = {
        {"permission denied",
         [] (const juce::File& f)
         {
             ::chmod (f.getFullPathName().toRawUTF8(), 0);
             return readAsAnotherUser (f);
         }},
        {"no descriptor left", readWithNoDescriptorLeft},
    };
    for (const auto& [what, readNow] : cases)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        const auto path = folder / "p.settings";
        {
            SettingsFile written (path, 3000);
            written.setValue ("ER-Morphing", "0");
        }
        const auto before = entryAt (path);

        auto settings = readNow (path);
        EXPECT_EQ (settings->getLoaded(), SettingsFile::Loaded::unreadable);
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        ::chmod (path.getFullPathName().toRawUTF8(), before.mode);
        CollectedLog log;
        settings->setValue ("ER-Morphing", "1");
        EXPECT_FALSE (settings->save());
        EXPECT_FALSE (settings->save());
        settings.reset();
        // Said once, with the path and the reason, however often the save is tried.
        ASSERT_EQ (log.messages.size(), 1) << log.messages.joinIntoString ("\n");
        EXPECT_TRUE (log.messages[0].contains (path.getFullPathName())) << log.messages[0];
        EXPECT_TRUE (log.messages[0].contains ("could not be read")) << log.messages[0];

        EXPECT_EQ (entryAt (path).content, before.content);
        EXPECT_FALSE (path.getSiblingFile (path.getFileName() + ".damaged").exists());
        EXPECT_EQ (SettingsFile (path, 3000).getValue ("ER-Morphing"), "0") << "read on the next start";
    }
}

// A settings path that is a link (dotfile managers keep them so) is saved through the link, into the
// file it leads to, beside which the temporary file is made; the file keeps its mode.
TEST (SettingsFile, SavesThroughALinkAndKeepsTheFilesMode)
{
    struct Case
    {
        const char* what;
        const char* link;   // the link at the settings path, relative to the folder; null: none
        const char* second; // a link the first leads to; null: none
        const char* target; // the file saved into
        mode_t mode;        // the target's mode before; 0: no target yet
    };
    const Case cases[] = {
        {"a plain file of mode 0600", nullptr, nullptr, "config/p.settings", 0600},
        {"a plain file of mode 0640", nullptr, nullptr, "config/p.settings", 0640},
        {"a relative link into another folder", "dotfiles/p.settings", nullptr, "dotfiles/p.settings", 0600},
        {"an absolute link", "/dotfiles/p.settings", nullptr, "dotfiles/p.settings", 0644},
        {"a link to a link", "dotfiles/second", "p.settings", "dotfiles/p.settings", 0600},
        {"a link to a file not made yet", "dotfiles/p.settings", nullptr, "dotfiles/p.settings", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestFolder folder;
        const auto path = folder / "config/p.settings";
        const auto target = folder / c.target;
        ASSERT_TRUE (path.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
        const auto linkText = [&] (const char* text) {
            return text[0] == '/' ? folder.folder.getFile().getFullPathName() + text
                                  : juce::String ("../") + text;
        };
        if (c.link != nullptr)
            ASSERT_EQ (::symlink (linkText (c.link).toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
        if (c.second != nullptr)
            ASSERT_EQ (::symlink (c.second, (folder / c.link).getFullPathName().toRawUTF8()), 0);
        if (c.mode != 0)
        {
            ASSERT_TRUE (
                target.replaceWithText ("<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>"));
            ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), c.mode), 0);
        }
        const auto linkBefore = entryAt (path).link;

        {
            SettingsFile settings (path, 3000);
            settings.setValue ("ER-Morphing", "0");
            EXPECT_TRUE (settings.save());
        }

        const auto after = entryAt (path);
        EXPECT_EQ (after.link, linkBefore) << "the link stays a link";
        if (c.mode != 0)
            EXPECT_EQ (after.mode, c.mode);
        EXPECT_EQ (SettingsFile (target, 3000).getValue ("ER-Morphing"), "0");
        EXPECT_EQ (SettingsFile (target, 3000).getValue ("kept"), c.mode != 0 ? "1" : "");
        // Nothing else in either folder: no temporary file left, no regular file in the link's place.
        EXPECT_EQ (namesIn (path.getParentDirectory()), "p.settings");
        if (c.link != nullptr)
            EXPECT_EQ (namesIn (target.getParentDirectory()),
                       c.second != nullptr ? "p.settings second" : "p.settings");
    }
}

namespace
{
juce::String fromBytes (const std::string& bytes)
{
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::string bytesOf (const juce::String& s)
{
    return s.toStdString();
}

} // namespace

// Whatever a juce::String holds is saved and read back byte for byte, and JUCE's own reader still reads
// the file: a file name whose bytes are not UTF-8 (a Latin-1 byte, a surrogate encoded, past U+10FFFF),
// a string built from UTF-16 with a lone surrogate, characters from every plane and control characters.
TEST (SettingsFile, EveryValueASaveWritesReadsBackByteForByte)
{
    const char16_t loneSurrogate[] = {u'a', 0xd800, u'b', 0};
    const std::pair<const char*, juce::String> cases[] = {
        {"a surrogate encoded", fromBytes ("/home/u/\xed\xa0\x80.state")},
        {"past U+10FFFF", fromBytes ("/home/u/\xf7\xbf\xbf\xbf.state")},
        {"the largest JUCE decodes", fromBytes ("\xff\xbf\xbf\xbf")},
        {"a Latin-1 byte", fromBytes ("/home/u/caf\xe9.state")},
        {"a sequence cut short", fromBytes ("\xe6\x97 x")},
        {"a lone continuation byte, which JUCE decodes as the end", fromBytes ("a\x80"
                                                                               "b")},
        {"an overlong zero", fromBytes ("a\xc0\x80"
                                        "b")},
        {"an overlong slash", fromBytes ("\xc0\xaf")},
        {"bytes no UTF-8 starts with", fromBytes ("\xf8\xfe\xff")},
        {"UTF-16 with a lone surrogate",
         juce::String (juce::CharPointer_UTF16 (
             reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (loneSurrogate)))},
        {"a character past U+10FFFF",
         juce::String::charToString (0x110000) + juce::String::charToString (0x1fffff)},
        {"every plane",
         []
         {
             juce::String s;
             for (juce::juce_wchar plane = 0; plane <= 0x10; ++plane)
                 s << juce::String::charToString (plane * 0x10000 + 0x41)
                   << juce::String::charToString (plane * 0x10000 + 0xfffe);
             return s;
         }()},
        {"control characters",
         []
         {
             juce::String s;
             for (juce::juce_wchar c = 1; c < 0x20; ++c)
                 s << juce::String::charToString (c);
             return s + juce::String::charToString (0x7f) + juce::String::charToString (0x85);
         }()},
    };
    for (const auto& [what, value] : cases)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        const auto path = folder / "p.settings";
        {
            SettingsFile written (path, 3000);
            written.setValue ("lastStateFile", value);
            written.setValue ("kept", "1");
            EXPECT_TRUE (written.save());
        }
        SettingsFile read (path, 3000);
        EXPECT_EQ (read.getLoaded(), SettingsFile::Loaded::read);
        EXPECT_EQ (bytesOf (read.getValue ("lastStateFile")), bytesOf (value));
        EXPECT_EQ (read.getValue ("kept"), "1");

        juce::PropertiesFile::Options options;
        juce::PropertiesFile juceRead (path, options);
        EXPECT_TRUE (juceRead.isValidFile());
        EXPECT_EQ (juceRead.getValue ("kept"), "1");
    }
}

// The same over seeded arbitrary strings: random bytes, and random characters up to the largest JUCE's
// decoder makes, surrogate halves included, several values a file.
TEST (SettingsFile, ArbitraryStringsReadBackByteForByte)
{
    juce::Random random (51);
    TestFolder folder;
    const auto path = folder / "p.settings";
    for (int round = 0; round < 200; ++round)
    {
        juce::StringPairArray values (false);
        for (int k = 0; k < 8; ++k)
        {
            juce::String value;
            if (random.nextBool())
            {
                std::string bytes;
                for (int n = random.nextInt (40); --n >= 0;)
                    bytes += (char) (1 + random.nextInt (255));
                value = fromBytes (bytes);
            }
            else
            {
                for (int n = random.nextInt (40); --n >= 0;)
                    value << juce::String::charToString ((juce::juce_wchar) (1 + random.nextInt (0x3fffff)));
            }
            values.set ("key" + juce::String (k), value);
        }
        {
            SettingsFile written (path, 3000);
            written.getAllProperties() = values;
            ASSERT_TRUE (written.save());
        }
        SettingsFile read (path, 3000);
        ASSERT_EQ (read.getLoaded(), SettingsFile::Loaded::read) << "round " << round;
        for (const auto& key : values.getAllKeys())
            ASSERT_EQ (bytesOf (read.getValue (key)), bytesOf (values[key]))
                << "round " << round << ", " << key;
    }
}

// A save whose text would not read back as the values are held (past the key bound, past the size a
// start reads, a key that is not UTF-8: only values carry their own bytes) leaves the file as it was, and
// says so once in the log, with the path and the reason.
TEST (SettingsFile, ASaveThatWouldNotReadBackEqualIsRefusedAndLogged)
{
    // Made before the log is watched: JUCE asserts on bytes that are not UTF-8, and a build that logs its
    // assertions would count that line as the save's.
    const auto latinKey = fromBytes ("caf\xe9");
    const std::tuple<const char*, std::function<void (SettingsFile&)>, const char*> cases[] = {
        {"more keys than a start reads",
         [] (SettingsFile& s)
         {
             for (int i = 0; i <= SettingsFile::maxKeys; ++i)
                 s.setValue ("key" + juce::String (i), i);
         },
         "keys"},
        {"larger than a start reads",
         [] (SettingsFile& s)
         { s.setValue ("big", juce::String::repeatedString ("\x01", (int) SettingsFile::maxFileBytes / 4)); },
         "bytes"},
        {"a key whose bytes JUCE's writing does not carry",
         [&] (SettingsFile& s) { s.setValue (latinKey, "1"); }, "would not read back as it is"},
    };
    for (const auto& [what, change, reason] : cases)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        const auto path = folder / "p.settings";
        {
            SettingsFile written (path, 3000);
            written.setValue ("ER-Morphing", "0");
        }
        const auto before = path.loadFileAsString();

        CollectedLog log;
        {
            SettingsFile settings (path, 3000);
            change (settings);
            EXPECT_FALSE (settings.save());
            EXPECT_FALSE (settings.save());
        }
        EXPECT_EQ (path.loadFileAsString(), before);
        EXPECT_EQ (namesIn (folder.folder.getFile()), "p.settings");
        ASSERT_EQ (log.messages.size(), 1) << log.messages.joinIntoString ("\n");
        EXPECT_TRUE (log.messages[0].contains (path.getFullPathName())) << log.messages[0];
        EXPECT_TRUE (log.messages[0].contains (reason)) << log.messages[0];
    }
}

namespace
{
/** Every path under a folder, links not followed, with what each is: "name/" a folder, "name -> text" a
    link, "name" a file; sorted, one a line. */
juce::String treeOf (const juce::File& root, const juce::String& prefix = {})
{
    juce::StringArray lines;
    for (const auto& name : juce::StringArray::fromTokens (namesIn (root.getChildFile (prefix)), " ", ""))
    {
        if (name.isEmpty())
            continue;
        const auto relative = prefix.isEmpty() ? name : prefix + "/" + name;
        const auto f = root.getChildFile (relative);
        if (f.isSymbolicLink())
            lines.add (relative + " -> " + entryAt (f).link);
        else if (f.isDirectory())
            lines.add (relative + "/\n" + treeOf (root, relative));
        else
            lines.add (relative);
    }
    return lines.joinIntoString ("\n");
}

/** Makes a link at `at` (relative to the folder) whose text is `text`. */
bool makeLink (const juce::File& folder, const juce::String& at, const juce::String& text)
{
    const auto link = folder.getChildFile (at);
    return link.getParentDirectory().createDirectory().wasOk()
           && ::symlink (text.toRawUTF8(), link.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

// A settings path reached through links is read and saved in the same file, each link resolved as the
// kernel resolves it: from the folder the link really is in, up to the kernel's 40 links. Nothing is
// created anywhere else, and every link stays a link.
TEST (SettingsFile, SavesIntoTheFileTheKernelReadsThroughLinks)
{
    using Links = std::vector<std::pair<juce::String, juce::String>>; // where, the link's text
    struct Case
    {
        const char* what;
        Links links;
        const char* path; // the settings path
        const char* file; // the file the kernel reads
    };
    const auto chain = [] (int length)
    {
        Links links;
        for (int i = 0; i < length; ++i)
            links.push_back ({"chain/l" + juce::String (i),
                              i + 1 < length ? "l" + juce::String (i + 1) : "../store/L.settings"});
        return links;
    };
    const Case cases[] = {
        {"a relative link inside a linked folder (a dotfile tree)",
         {{"home/.config", "../dotfiles/config"}, {"dotfiles/config/L.settings", "../store/L.settings"}},
         "home/.config/L.settings",
         "dotfiles/store/L.settings"},
        {"an absolute link to a linked folder, then a relative link climbing two folders",
         {{"home/.config", "/dotfiles/deep/config"},
          {"dotfiles/deep/config/L.settings", "../../store/L.settings"}},
         "home/.config/L.settings",
         "dotfiles/store/L.settings"},
        {"a link whose text climbs out of another link",
         {{"home/.config/L.settings", "../down/../L.settings"}, {"home/down", "../dotfiles/deep/config"}},
         "home/.config/L.settings",
         "dotfiles/deep/L.settings"},
        {"a chain of 39 links", chain (39), "chain/l0", "store/L.settings"},
        {"a chain of 40 links, the kernel's limit", chain (40), "chain/l0", "store/L.settings"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestFolder folder;
        const auto root = folder.folder.getFile();
        ASSERT_TRUE (root.getChildFile ("dotfiles/deep/config").createDirectory().wasOk());
        for (const auto& [at, text] : c.links)
            ASSERT_TRUE (
                makeLink (root, at, text.startsWithChar ('/') ? root.getFullPathName() + text : text));
        const auto file = root.getChildFile (c.file);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>"));
        const auto before = treeOf (root);

        {
            SettingsFile settings (root.getChildFile (c.path), 3000);
            ASSERT_EQ (settings.getLoaded(), SettingsFile::Loaded::read);
            settings.setValue ("ER-Morphing", "0");
            EXPECT_TRUE (settings.save());
        }
        EXPECT_EQ (treeOf (root), before);
        SettingsFile saved (file, 3000);
        EXPECT_EQ (saved.getValue ("ER-Morphing"), "0");
        EXPECT_EQ (saved.getValue ("kept"), "1");
        EXPECT_EQ (SettingsFile (root.getChildFile (c.path), 3000).getValue ("ER-Morphing"), "0");
    }
}

// A save cut short (the process killed) leaves its temporary file beside the settings; the next save
// removes such files: this file's own only, regular files by their exact name, and none that a save in
// progress (another process's) still holds locked.
TEST (SettingsFile, ASaveRemovesTheTemporaryFilesSavesCutShortLeft)
{
    TestFolder folder;
    const auto root = folder.folder.getFile();
    const auto path = folder / "p.settings";
    // This build's names, and older builds'.
    const char* const left[] = {".p.settings.saving-0123456789abcdef", ".p.settings.tmp-1a2b",
                                ".p.settings.tmp-ffffffffffffffff", ".p.settings.tmp-0"};
    const char* const kept[] = {
        ".p.settings.saving-0123456789abcde",
        ".p.settings.saving-0123456789abcdef0",
        ".p.settings.saving-0123456789ABCDEF",
        ".p.settings.saving-",
        ".q.settings.saving-0123456789abcdef",
        ".p.settings.tmp-",
        ".p.settings.tmp-12G",
        ".p.settings.tmp-1a2b.bak",
        ".p.settings.tmp-1A2B",
        ".p.settings.tmp-10000000000000000",
        ".q.settings.tmp-1a2b",
        "p.settings.tmp-1a2b",
    };
    for (const auto* name : left)
        ASSERT_TRUE (root.getChildFile (name).replaceWithText ("<PROPERTIES>"));
    for (const auto* name : kept)
        ASSERT_TRUE (root.getChildFile (name).replaceWithText ("<PROPERTIES>"));
    ASSERT_TRUE (root.getChildFile (".p.settings.tmp-abc").createDirectory().wasOk());
    ASSERT_TRUE (makeLink (root, ".p.settings.tmp-def", "p.settings.tmp-1a2b"));
    ASSERT_TRUE (root.getChildFile (".p.settings.tmp-17").replaceWithText ("<PROPERTIES>"));
    const auto inProgress =
        ::open (root.getChildFile (".p.settings.tmp-17").getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ (::flock (inProgress, LOCK_EX), 0);
    const auto before = namesIn (root);

    {
        SettingsFile settings (path, 3000);
        settings.setValue ("ER-Morphing", "0");
        EXPECT_TRUE (settings.save());
    }
    ::close (inProgress);

    auto expected = juce::StringArray::fromTokens (before, " ", "");
    for (const auto* name : left)
        expected.removeString (name);
    expected.add ("p.settings");
    expected.sort (false);
    EXPECT_EQ (namesIn (root), expected.joinIntoString (" "));
    EXPECT_TRUE (root.getChildFile ("p.settings.tmp-1a2b").existsAsFile()) << "a link's target stays";
}

// A save that fails is logged once with the path and the reason, and leaves what was there.
TEST (SettingsFile, ASaveThatFailsIsLoggedOnceWithThePathAndTheReason)
{
    const std::tuple<const char*, const char*, std::function<bool (const juce::File&)>, const char*> cases[] =
        {
            {"a folder where the file was, after the start", "p.settings",
             [] (const juce::File& f)
             { return f.createDirectory().wasOk() && f.getChildFile ("x").replaceWithText ("x"); },
             "cannot rename"},
            {"a plain file where its folder should be", "plain/p.settings",
             [] (const juce::File& f) { return f.getParentDirectory().replaceWithText ("x"); },
             "cannot be followed"},
            {"a link loop in its path", "loop/p.settings",
             [] (const juce::File& f)
             { return ::symlink ("loop", f.getParentDirectory().getFullPathName().toRawUTF8()) == 0; },
             "cannot be followed"},
        };
    for (const auto& [what, at, breakIt, reason] : cases)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        const auto path = folder / at;
        auto settings = std::make_unique<SettingsFile> (path, 3000);
        ASSERT_TRUE (breakIt (path));
        const auto before = treeOf (folder.folder.getFile());

        CollectedLog log;
        settings->setValue ("ER-Morphing", "0");
        EXPECT_FALSE (settings->save());
        EXPECT_FALSE (settings->save());
        settings.reset();
        EXPECT_EQ (treeOf (folder.folder.getFile()), before);
        ASSERT_EQ (log.messages.size(), 1) << log.messages.joinIntoString ("\n");
        EXPECT_TRUE (log.messages[0].contains (path.getFullPathName())) << log.messages[0];
        EXPECT_TRUE (log.messages[0].contains (reason)) << log.messages[0];
    }
}

// JUCE's PropertiesFile stores a value that its reader takes for XML as an element, with any name its
// reader takes: such a file reads as JUCE reads it, every other value with it.
TEST (SettingsFile, ReadsValuesJuceStoredAsElementsWithTheNamesItsReaderTakes)
{
    const char* const stored[] = {
        "<1/>",
        "<-a/>",
        "<.a/>",
        "<a 1=\"x\"/>",
        "<a b=\"1\" b=\"2\"/>",
        "<a.b c-d=\"&amp;\"><2 3=\"4\">t</2></a.b>",
    };
    for (const auto* value : stored)
    {
        SCOPED_TRACE (value);
        juce::StringPairArray written (false);
        written.set ("value", value);
        written.set ("kept", "1");
        TestFolder folder;
        const auto path = folder / "p.settings";
        ASSERT_TRUE (writeWithJuce (path, juce::PropertiesFile::storeAsXML, written));
        ASSERT_FALSE (path.loadFileAsString().contains ("&lt;")) << "stored as an element";

        SettingsFile read (path, 3000);
        EXPECT_EQ (read.getLoaded(), SettingsFile::Loaded::read);
        EXPECT_EQ (listed (read.getAllProperties()), readByJuce (path));
        EXPECT_EQ (read.getValue ("kept"), "1");
    }
}

// A value that breaks a rule inside, where the reader still sees where it ends, costs that value alone:
// the others are read and the file stays. A value JUCE's one-line writer would crash on (an element
// after text with elements inside) is read as that writer writes it without its missing line ends.
TEST (SettingsFile, OneValueThatCannotBeTakenCostsThatValueAlone)
{
    const auto deep = juce::String::repeatedString ("<a>", 9) + juce::String::repeatedString ("</a>", 9);
    juce::String manyAttributes = "<a";
    for (int i = 0; i <= SettingsFile::maxAttributesPerElement; ++i)
        manyAttributes << " a" << i << "=\"1\"";
    manyAttributes << "/>";
    const juce::String lost[] = {
        "<VALUE name=\"lost\" val=\"&z;\"/>",
        "<VALUE name=\"lost\" val=\"a & b\"/>",
        "<VALUE name=\"lost\" val=\"&#0;\"/>",
        "<VALUE name=\"lost\" val=\"&#4194304;\"/>",
        "<VALUE name=\"lost\"><a>&unknown;</a></VALUE>",
        "<VALUE name=\"lost\"><a b=\"&#xZZ;\"/></VALUE>",
        "<VALUE name=\"lost\">" + deep + "</VALUE>",
        "<VALUE name=\"lost\"><p>" + manyAttributes + "</p></VALUE>",
        "<VALUE name=\"lost\"><p>" + juce::String::repeatedString ("<e/>", SettingsFile::maxElements)
            + "</p></VALUE>",
    };
    for (const auto& value : lost)
    {
        SCOPED_TRACE (value.substring (0, 80));
        TestFolder folder;
        const auto path = folder / "p.settings";
        ASSERT_TRUE (
            path.replaceWithText ("<PROPERTIES><VALUE name=\"before\" val=\"1\"/>" + value
                                  + "<VALUE name=\"after\"><DEVICESETUP a=\"2\"/></VALUE></PROPERTIES>"));
        SettingsFile read (path, 3000);
        EXPECT_EQ (read.getLoaded(), SettingsFile::Loaded::read);
        EXPECT_EQ (listed (read.getAllProperties()), "[after]=[<DEVICESETUP a=\"2\"/>]\n[before]=[1]");
        EXPECT_TRUE (path.existsAsFile());
    }

    TestFolder folder;
    const auto path = folder / "p.settings";
    ASSERT_TRUE (path.replaceWithText (
        "<PROPERTIES><VALUE name=\"v\"><p>t<q a=\"1\"><r/></q></p></VALUE></PROPERTIES>"));
    EXPECT_EQ (SettingsFile (path, 3000).getValue ("v"), "<p>t<q a=\"1\">  <r/></q></p>");
}

namespace
{
/** Holds the saves of named threads at chosen points until they are released, and tells which points
    each reached. */
class HeldSaves
{
public:
    using Point = SettingsFile::SavePoint;

    HeldSaves()
    {
        instance = this;
        settingsSavePointHook = [] (Point point) { instance->arrive (point); };
    }
    ~HeldSaves()
    {
        settingsSavePointHook = nullptr;
        instance = nullptr;
    }

    /** The saves of the calling thread are `who`'s. */
    static void actAs (const char* who) { current = who; }

    void hold (const std::string& who, Point point)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holds.insert ({who, point});
    }

    /** Lets `who` past that point from now on. */
    void release (const std::string& who, Point point)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        holds.erase ({who, point});
        changed.notify_all();
    }

    /** Lets `who` past every point from now on. */
    void release (const std::string& who)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released.insert (who);
        changed.notify_all();
    }

    /** Whether `who` reached one of the points, waiting for it up to a limit only a hung save reaches
        (counted by FaultLimit). */
    bool waitUntilReached (const std::string& who, const std::vector<Point>& points)
    {
        const auto arrived = [&]
        {
            for (const auto point : reached[who])
                if (std::find (points.begin(), points.end(), point) != points.end())
                    return true;
            return false;
        };
        std::unique_lock<std::mutex> lock (mutex);
        return comesWithin (std::chrono::minutes (2), [&] (int stepMs)
                            { return changed.wait_for (lock, std::chrono::milliseconds (stepMs), arrived); });
    }

private:
    void arrive (Point point)
    {
        if (current == nullptr)
            return;
        const std::string who (current);
        std::unique_lock<std::mutex> lock (mutex);
        reached[who].push_back (point);
        changed.notify_all();
        changed.wait (lock, [&] { return holds.count ({who, point}) == 0 || released.count (who) != 0; });
    }

    static inline HeldSaves* instance = nullptr;
    static inline thread_local const char* current = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::pair<std::string, Point>> holds;
    std::set<std::string> released;
    std::map<std::string, std::vector<Point>> reached;
};
} // namespace

// Two saves of one file in one process, in the orders that once lost one or could: the saves are held at
// points of theirs and let go step by step, so each order happens every run. Among them the two where a
// removal of left temporaries meets a temporary between its create and its lock: the removal takes it
// whole, or holds its lock when its save tries to take it. Both saves land, the last one's value is in the
// file, and no temporary file is left (a leftover of a killed save is removed).
TEST (SettingsFile, TwoSavesOfOneFileEachLandInEveryOrder)
{
    using Point = SettingsFile::SavePoint;
    enum class Do
    {
        start,
        reach,   // wait until the save reached the point
        let,     // let the save past that point
        release, // let the save past every point
        join
    };
    struct Step
    {
        Do what;
        const char* who;
        Point point = Point::beforeRename;
    };
    struct Order
    {
        const char* what;
        std::vector<std::pair<std::string, Point>> holds;
        std::vector<Step> steps;
        const char* last; // whose value the file holds at the end
        bool leftover;    // a killed save's temporary lies there at the start
    };
    const Order orders[] = {
        {"the first held after making its temporary while the second saves whole",
         {{"first", Point::temporaryMade}},
         {{Do::start, "first"},
          {Do::reach, "first", Point::temporaryMade},
          {Do::start, "second"},
          {Do::join, "second"},
          {Do::release, "first"},
          {Do::join, "first"}},
         "first",
         true},
        {"the first held before its rename while the second saves whole",
         {{"first", Point::beforeRename}},
         {{Do::start, "first"},
          {Do::reach, "first", Point::beforeRename},
          {Do::start, "second"},
          {Do::join, "second"},
          {Do::release, "first"},
          {Do::join, "first"}},
         "first",
         true},
        {"the first held in its removal of left temporaries while the second makes its temporary",
         {{"first", Point::removingLeftTemporaries}, {"second", Point::temporaryMade}},
         {{Do::start, "first"},
          {Do::reach, "first", Point::removingLeftTemporaries},
          {Do::start, "second"},
          {Do::reach, "second", Point::temporaryMade},
          {Do::release, "first"},
          {Do::join, "first"},
          {Do::release, "second"},
          {Do::join, "second"}},
         "second",
         true},
        {"the first held between creating its temporary and locking it while the second saves whole, "
         "removing left temporaries",
         {{"first", Point::temporaryCreated}},
         {{Do::start, "first"},
          {Do::reach, "first", Point::temporaryCreated},
          {Do::start, "second"},
          {Do::join, "second"},
          {Do::release, "first"},
          {Do::join, "first"}},
         "first",
         true},
        {"the first's removal holding the lock of the second's temporary, between the second's create and "
         "its lock",
         {{"second", Point::temporaryCreated},
          {"second", Point::temporaryMade},
          {"first", Point::removingTemporary}},
         {{Do::start, "second"},
          {Do::reach, "second", Point::temporaryCreated},
          {Do::start, "first"},
          {Do::reach, "first", Point::removingTemporary},
          {Do::let, "second", Point::temporaryCreated},
          {Do::reach, "second", Point::temporaryMade},
          {Do::release, "first"},
          {Do::join, "first"},
          {Do::release, "second"},
          {Do::join, "second"}},
         "second",
         false},
    };
    for (const auto& order : orders)
    {
        SCOPED_TRACE (order.what);
        TestFolder folder;
        const auto path = folder / "p.settings";
        if (order.leftover)
            ASSERT_TRUE ((folder / ".p.settings.tmp-1a2b").replaceWithText ("<PROPERTIES>"));
        HeldSaves held;
        for (const auto& [who, point] : order.holds)
            held.hold (who, point);

        // Each thread writes its own entry, made before they start.
        std::map<std::string, bool> saved{{"first", false}, {"second", false}};
        std::map<std::string, std::thread> threads;
        bool allReached = true;
        for (const auto& step : order.steps)
        {
            SCOPED_TRACE (std::string (step.who) + " at step " + std::to_string (&step - order.steps.data()));
            switch (step.what)
            {
            case Do::start:
                threads[step.who] = std::thread (
                    [&, who = step.who]
                    {
                        SettingsFile settings (path, 3000);
                        settings.getAllProperties().set ("writer", who);
                        HeldSaves::actAs (who);
                        saved.at (who) = settings.save();
                    });
                break;
            case Do::reach:
                allReached = held.waitUntilReached (step.who, {step.point});
                EXPECT_TRUE (allReached);
                break;
            case Do::let:
                held.release (step.who, step.point);
                break;
            case Do::release:
                held.release (step.who);
                break;
            case Do::join:
                threads[step.who].join();
                break;
            }
            if (!allReached)
                break;
        }
        // A save that never reached its point is let go, so that the rest can end.
        held.release ("first");
        held.release ("second");
        for (auto& [who, thread] : threads)
            if (thread.joinable())
                thread.join();

        EXPECT_TRUE (saved["first"]);
        EXPECT_TRUE (saved["second"]);
        EXPECT_EQ (SettingsFile (path, 3000).getValue ("writer"), juce::String (order.last));
        EXPECT_EQ (namesIn (folder.folder.getFile()), "p.settings");
    }
}

namespace
{
/** A program run with its standard output and error in one pipe; killed if it still runs at the end. */
class Child
{
public:
    /** `environment`: variables set or replaced in this process's own. */
    explicit Child (const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {})
    {
        auto variables = environment;
        for (auto** v = environ; *v != nullptr; ++v)
        {
            const std::string variable (*v);
            const auto name = variable.substr (0, variable.find ('=') + 1);
            if (std::none_of (environment.begin(), environment.end(),
                              [&] (const std::string& e) { return e.compare (0, name.size(), name) == 0; }))
                variables.push_back (variable);
        }
        std::vector<char*> argv, envp;
        for (const auto& a : arguments)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& v : variables)
            envp.push_back (const_cast<char*> (v.c_str()));
        envp.push_back (nullptr);

        int ends[2];
        if (::pipe2 (ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_adddup2 (&actions, ends[1], 1);
        ::posix_spawn_file_actions_adddup2 (&actions, ends[1], 2);
        if (::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        ::posix_spawn_file_actions_destroy (&actions);
        ::close (ends[1]);
        output = ends[0];
    }

    ~Child()
    {
        kill();
        std::string rest;
        wait (rest);
        if (output >= 0)
            ::close (output);
    }

    /** The next line it printed; false when it ends without one. */
    bool readLine (std::string& line)
    {
        for (;;)
        {
            if (const auto end = printed.find ('\n'); end != std::string::npos)
            {
                line = printed.substr (0, end);
                printed.erase (0, end + 1);
                return true;
            }
            if (!readMore())
                return false;
        }
    }

    /** Waits for it to end: its exit status, or -1 when a signal ended it; `rest` gets what it printed
        after the lines read. */
    int wait (std::string& rest)
    {
        while (readMore())
        {
        }
        // Silent past the limit: hung, and ended here so that the test goes on to fail.
        if (hung)
            kill();
        rest = std::exchange (printed, {});
        int status = 0;
        if (pid <= 0 || ::waitpid (std::exchange (pid, -1), &status, 0) < 0)
            return -1;
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    void kill()
    {
        if (pid > 0)
            ::kill (pid, SIGKILL);
    }

private:
    /** Waits for more of its output, up to a limit only a hung program reaches. */
    bool readMore()
    {
        pollfd readable{output, POLLIN, 0};
        if (output < 0)
            return false;
        if (::poll (&readable, 1, 120000) <= 0)
        {
            hung = true;
            return false;
        }
        char buffer[4096];
        const auto length = ::read (output, buffer, sizeof (buffer));
        if (length <= 0)
            return false;
        printed.append (buffer, (size_t) length);
        return true;
    }

    pid_t pid = -1;
    int output = -1;
    bool hung = false;
    std::string printed;
};

/** The settings saver's command line for a path and steps. */
std::vector<std::string> saverRun (const juce::File& path, std::vector<std::string> steps)
{
    steps.insert (steps.begin(), {LUMARIS_SETTINGS_SAVER, path.getFullPathName().toStdString()});
    return steps;
}

/** The environment that preloads the file system shim with these settings of it. */
std::vector<std::string> withShim (std::vector<std::string> settings)
{
    const auto* asan = std::getenv ("ASAN_OPTIONS");
    settings.push_back (std::string ("LD_PRELOAD=") + LUMARIS_FILE_SYSTEM_SHIM);
    // The shim comes before a sanitizer's runtime, which would refuse to start otherwise.
    settings.push_back (std::string ("ASAN_OPTIONS=") + (asan != nullptr ? asan : "")
                        + ":verify_asan_link_order=0");
    return settings;
}
} // namespace

// Many saves of one file at once: processes and several settings objects in this process, with and
// without savers killed mid-save. No save fails (none loses its temporary file to another), the file
// reads whole at every moment, and the next save removes what the killed ones left.
TEST (SettingsFile, ManySavesOfOneFileAtOnceAllLandAndTheFileAlwaysReads)
{
    constexpr int numProcesses = 4, objectsEach = 2, numSaves = 15, numHere = 2;
    for (const int numKilled : {0, 2})
    {
        SCOPED_TRACE (juce::String (numKilled) + " savers killed");
        TestFolder folder, linkFolder;
        const auto path = folder / "p.settings";
        // Half the savers through a link from another folder, as a dotfile tree lays it: each of their
        // saves resolves the link while the others replace the file it leads to.
        const auto linked = linkFolder / "p.settings";
        ASSERT_EQ (::symlink (path.getFullPathName().toRawUTF8(), linked.getFullPathName().toRawUTF8()), 0);
        const auto pathOf = [&] (int saver) { return saver % 2 == 0 ? path : linked; };

        std::atomic<bool> saving{true};
        std::atomic<int> reads{0}, damagedReads{0};
        std::thread reader (
            [&]
            {
                while (saving)
                {
                    juce::MemoryBlock bytes;
                    juce::StringPairArray values;
                    // As a start reads it (JUCE's loadFileAsData takes the length of the file now at
                    // the path, which a rename may have replaced since it was opened).
                    if (BoundedInput::readRegularFile (path, SettingsFile::maxFileBytes, bytes)
                        != BoundedInput::FileRead::ok)
                        continue;
                    ++reads;
                    if (!SettingsFile::parse (bytes, values) || values["bulk"].isEmpty())
                        ++damagedReads;
                }
            });

        std::vector<std::unique_ptr<Child>> killed, savers;
        for (int k = 0; k < numKilled; ++k)
            killed.push_back (std::make_unique<Child> (saverRun (path, {"stress:1:0"})));
        for (int p = 0; p < numProcesses; ++p)
            savers.push_back (std::make_unique<Child> (saverRun (
                pathOf (p), {"stress:" + std::to_string (objectsEach) + ":" + std::to_string (numSaves)})));
        std::atomic<int> failedHere{0};
        std::vector<std::thread> here;
        for (int o = 0; o < numHere; ++o)
            here.emplace_back (
                [&, o]
                {
                    SettingsFile settings (pathOf (o), 3000);
                    settings.getAllProperties().set ("bulk",
                                                     juce::String::repeatedString ("9876543210", 2000));
                    for (int n = 0; n < numSaves; ++n)
                    {
                        settings.getAllProperties().set ("writer", "here-" + juce::String (o));
                        if (!settings.save())
                            ++failedHere;
                    }
                });

        // Each killed one after some saves of its own, while the others still save.
        for (auto& child : killed)
        {
            std::string line;
            while (child->readLine (line) && line != "saved 10")
            {
            }
            EXPECT_EQ (line, "saved 10");
            child->kill();
        }
        for (auto& thread : here)
            thread.join();
        for (auto& child : savers)
        {
            std::string printed;
            EXPECT_EQ (child->wait (printed), 0) << printed;
            EXPECT_EQ (juce::String (printed).indexOf ("not saved"), -1) << printed;
        }
        saving = false;
        reader.join();

        EXPECT_EQ (failedHere, 0);
        EXPECT_GT (reads, 0);
        EXPECT_EQ (damagedReads, 0);
        SettingsFile settings (path, 3000);
        EXPECT_EQ (settings.getLoaded(), SettingsFile::Loaded::read);
        killed.clear();
        settings.setValue ("after", "1");
        EXPECT_TRUE (settings.save());
        EXPECT_EQ (namesIn (folder.folder.getFile()), "p.settings")
            << "the killed saves' temporaries removed, and nothing saved anywhere else";
        EXPECT_EQ (namesIn (linkFolder.folder.getFile()), "p.settings");
        EXPECT_EQ (entryAt (linked).link, path.getFullPathName());
    }
}

// Where the file system has no locks (an NFS home whose lock manager is out of reach), a save lands all
// the same and leaves no temporary file of its own; a leftover stays, since no save can tell it is one.
TEST (SettingsFile, ASaveLandsWhereTheFileSystemHasNoLocks)
{
    const std::pair<const char*, int> failures[] = {
        {"ENOLCK", ENOLCK}, {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL}, {"EBADF", EBADF}};
    for (const auto& [what, error] : failures)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        const auto path = folder / "p.settings";
        ASSERT_TRUE ((folder / ".p.settings.tmp-1a2b").replaceWithText ("<PROPERTIES>"));

        Child saver (saverRun (path, {"read", "set:ER-Morphing=1", "save"}),
                     withShim ({"LUMARIS_SHIM_FLOCK_ERRNO=" + std::to_string (error)}));
        std::string printed;
        EXPECT_EQ (saver.wait (printed), 0) << printed;
        EXPECT_EQ (SettingsFile (path, 3000).getValue ("ER-Morphing"), "1");
        EXPECT_EQ (namesIn (folder.folder.getFile()), ".p.settings.tmp-1a2b p.settings");
    }
}

// A path the kernel does not open is not saved: a link through a folder that does not exist (which the
// start reads as no file) and a link the kernel refuses to follow (fs.protected_symlinks: another user's
// link in a sticky folder; the shim refuses it, as the rule is off on these machines). The link is planted
// after the start, as while a host runs. The save is refused and logged, and no file is touched.
TEST (SettingsFile, APathTheKernelDoesNotOpenIsNotSavedAndNothingIsTouched)
{
    struct Case
    {
        const char* what;
        const char* path; // the settings path, in the test's folder
        const char* link; // the link's text planted there
        bool refusedByTheKernel;
        const char* reason;
    };
    const Case cases[] = {
        {"a link through a folder that does not exist", "config/L.settings", "../nothere/../other.settings",
         false, "No such file or directory"},
        {"a link in a sticky folder the kernel refuses to follow", "shared/L.settings", "../other.settings",
         true, "Permission denied"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestFolder folder;
        const auto root = folder.folder.getFile();
        const auto path = root.getChildFile (c.path);
        ASSERT_TRUE (path.getParentDirectory().createDirectory().wasOk());
        ASSERT_EQ (::chmod (path.getParentDirectory().getFullPathName().toRawUTF8(), 01777), 0);
        ASSERT_TRUE (root.getChildFile ("other.settings")
                         .replaceWithText ("<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>"));
        const auto before = treeOf (root);

        Child saver (saverRun (path, {"read", "set:ER-Morphing=1", "link:" + std::string (c.link), "save"}),
                     withShim (c.refusedByTheKernel
                                   ? std::vector<std::string>{"LUMARIS_SHIM_REFUSED_LINK="
                                                              + path.getFullPathName().toStdString()}
                                   : std::vector<std::string>{}));
        std::string printed;
        EXPECT_EQ (saver.wait (printed), 1) << printed;
        EXPECT_NE (printed.find (path.getFullPathName().toStdString()), std::string::npos) << printed;
        EXPECT_NE (printed.find ("cannot be followed"), std::string::npos) << printed;
        EXPECT_NE (printed.find (c.reason), std::string::npos) << printed;
        EXPECT_EQ (entryAt (path).link, c.link);
        EXPECT_EQ (root.getChildFile ("other.settings").loadFileAsString(),
                   "<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>");
        ASSERT_TRUE (path.deleteFile());
        EXPECT_EQ (treeOf (root), before);
    }
}

// A save that returned success survives a power cut: the folder is synced after the rename.
TEST (SettingsFile, TheFolderIsSyncedAfterTheRename)
{
    TestFolder folder;
    const auto path = folder / "p.settings";
    const auto log = folder.folder.getFile().getSiblingFile (folder.folder.getFile().getFileName() + ".log");
    Child saver (saverRun (path, {"read", "set:ER-Morphing=1", "save"}),
                 withShim ({"LUMARIS_SHIM_LOG=" + log.getFullPathName().toStdString()}));
    std::string printed;
    EXPECT_EQ (saver.wait (printed), 0) << printed;
    const auto calls = log.loadFileAsString();
    log.deleteFile();
    EXPECT_EQ (calls.fromLastOccurrenceOf ("rename\n", false, false), "fsync folder\n") << calls;
    EXPECT_TRUE (calls.upToLastOccurrenceOf ("rename\n", false, false).contains ("fsync file")) << calls;
}

// A settings file whose name is up to NAME_MAX bytes saves: its temporary files' names give up the
// name's end, where a character starts, and the next save removes such a temporary left behind, by this
// build or an older one.
TEST (SettingsFile, ANameUpToNameMaxSavesAndItsLeftTemporariesGo)
{
    struct Case
    {
        const char* what;
        std::string name;
        size_t kept;    // the bytes of the name an older build's temporary's name keeps
        size_t keptNow; // and this build's (".saving-" and 16 digits)
    };
    const auto ascii = [] (size_t n) { return std::string (n, 'n'); };
    const Case cases[] = {
        {"the longest name an older build keeps whole", ascii (NAME_MAX - 22), NAME_MAX - 22, NAME_MAX - 25},
        {"one byte longer", ascii (NAME_MAX - 21), NAME_MAX - 22, NAME_MAX - 25},
        {"NAME_MAX bytes", ascii (NAME_MAX), NAME_MAX - 22, NAME_MAX - 25},
        {"a two-byte character across the older cut", ascii (NAME_MAX - 23) + "\xc3\xa4" + ascii (21),
         NAME_MAX - 23, NAME_MAX - 25},
        {"a four-byte character across the older cut",
         ascii (NAME_MAX - 24) + "\xf0\x9f\x8e\xbb" + ascii (19), NAME_MAX - 24, NAME_MAX - 25},
        {"the longest name this build keeps whole", ascii (NAME_MAX - 25), NAME_MAX - 25, NAME_MAX - 25},
        {"one byte longer than that", ascii (NAME_MAX - 24), NAME_MAX - 24, NAME_MAX - 25},
        {"a two-byte character across this build's cut", ascii (NAME_MAX - 26) + "\xc3\xa4" + ascii (24),
         NAME_MAX - 22, NAME_MAX - 26},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_LE (c.name.size(), (size_t) NAME_MAX);
        TestFolder folder;
        const auto path = folder.folder.getFile().getChildFile (fromBytes (c.name));
        for (const auto& leftName : {"." + c.name.substr (0, c.kept) + ".tmp-ffffffffffffffff",
                                     "." + c.name.substr (0, c.keptNow) + ".saving-ffffffffffffffff"})
        {
            const auto left = folder.folder.getFile().getChildFile (fromBytes (leftName));
            // Made in place: JUCE's writing goes through a file of a longer name.
            const auto made =
                ::open (left.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE (made, 0) << std::strerror (errno);
            ::close (made);
        }

        CollectedLog log;
        {
            SettingsFile settings (path, 3000);
            settings.setValue ("ER-Morphing", "1");
            EXPECT_TRUE (settings.save());
        }
        EXPECT_EQ (log.messages.joinIntoString ("\n"), "");
        EXPECT_EQ (SettingsFile (path, 3000).getValue ("ER-Morphing"), "1");
        EXPECT_EQ (namesIn (folder.folder.getFile()), fromBytes (c.name));
    }
}

// What runs beside a save, or what the machine lacks, costs it nothing: the file a link names replaced by
// another save between the link's resolution and what follows, no /proc, an older build removing what it
// takes for its leftovers right after each create, another program holding the folder's lock (the save
// goes on at once, as where locks fail), a signal during the create, a folder sync that fails after the
// rename (saved, and the log says it is not yet durable), a listing of the folder that cannot start. The
// save lands in the file the link names, nothing is made anywhere else, no descriptor is left open, and
// a killed save's leftover is removed where the folder can be locked and listed.
TEST (SettingsFile, ASaveLandsWhateverRunsBesideIt)
{
    struct Case
    {
        const char* what;
        bool throughLink;              // from another folder
        std::vector<std::string> shim; // "FILE" stands for the file's path
        bool folderLockedByAnother;
        bool leftoverStays;
        const char* logged; // what the log says, or nullptr for nothing
    };
    const Case cases[] = {
        {"the linked file replaced between the link's resolution and the save",
         true,
         {"LUMARIS_SHIM_REPLACE=FILE"},
         false,
         false,
         nullptr},
        {"no /proc", true, {"LUMARIS_SHIM_NO_PROC=1"}, false, false, nullptr},
        {"an older build removing its leftovers right after each create",
         false,
         {"LUMARIS_SHIM_OLDER_BUILD=1"},
         false,
         false,
         nullptr},
        {"another program holding the folder's lock", true, {}, true, true, nullptr},
        {"a signal during the temporary's create",
         false,
         {"LUMARIS_SHIM_CREATE_EINTR=1"},
         false,
         false,
         nullptr},
        {"the folder sync failing after the rename",
         false,
         {"LUMARIS_SHIM_FOLDER_FSYNC_ERRNO=5"},
         false,
         false,
         "saved, but not yet durable"},
        {"the folder's listing failing", false, {"LUMARIS_SHIM_FDOPENDIR_ERRNO=12"}, false, true, nullptr},
    };
    const juce::String kept ("<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestFolder data, config;
        const auto file = data / "L.settings";
        ASSERT_TRUE (file.replaceWithText (kept));
        ASSERT_TRUE ((data / ".L.settings.tmp-1a2b").replaceWithText ("<PROPERTIES>"));
        const auto path = c.throughLink ? config / "L.settings" : file;
        const auto linkText = "../" + data.folder.getFile().getFileName() + "/L.settings";
        if (c.throughLink)
            ASSERT_TRUE (makeLink (config.folder.getFile(), "L.settings", linkText));
        // The lock another program holds: this process's own, on a descriptor of its own.
        struct OpenFolder
        {
            ~OpenFolder() { ::close (d); }
            int d;
        } const lockHolder{
            ::open (data.folder.getFile().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
        if (c.folderLockedByAnother)
            ASSERT_EQ (::flock (lockHolder.d, LOCK_EX | LOCK_NB), 0);
        auto shim = c.shim;
        for (auto& setting : shim)
            if (const auto at = setting.find ("FILE"); at != std::string::npos)
                setting.replace (at, 4, file.getFullPathName().toStdString());

        Child saver (saverRun (path, {"read", "descriptors", "set:ER-Morphing=1", "save", "descriptors"}),
                     withShim (shim));
        std::string printed;
        EXPECT_EQ (saver.wait (printed), 0) << printed;
        const auto lines = juce::StringArray::fromLines (printed);
        const auto descriptors = [&] (bool last)
        {
            for (int i = 0; i < lines.size(); ++i)
            {
                const auto& line = lines[last ? lines.size() - 1 - i : i];
                if (line.startsWith ("open descriptors"))
                    return line;
            }
            return juce::String();
        };
        EXPECT_TRUE (descriptors (false).isNotEmpty()) << printed;
        EXPECT_EQ (descriptors (false), descriptors (true)) << "a descriptor left open";
        EXPECT_EQ (printed.find ("not saved"), std::string::npos) << printed;
        if (c.logged != nullptr)
            EXPECT_NE (printed.find (c.logged), std::string::npos) << printed;
        else
            EXPECT_EQ (printed.find ("Settings file"), std::string::npos) << printed;

        const SettingsFile saved (file, 3000);
        EXPECT_EQ (saved.getValue ("ER-Morphing"), "1");
        EXPECT_EQ (saved.getValue ("kept"), "1");
        EXPECT_EQ (namesIn (data.folder.getFile()),
                   c.leftoverStays ? ".L.settings.tmp-1a2b L.settings" : "L.settings");
        if (c.throughLink)
        {
            EXPECT_EQ (namesIn (config.folder.getFile()), "L.settings");
            EXPECT_EQ (entryAt (path).link, linkText);
        }
    }
}

// A folder the user may write and search but not read (mode 0300): the file is read at the start and
// saved. The folder is neither listed nor locked, so a killed save's leftover stays for a save that can
// list it. The save runs on a thread whose file system user id owns the folder, so that the bits deny
// when the tests run as root.
TEST (SettingsFile, AFolderThatCannotBeReadIsSavedInto)
{
    TestFolder folder;
    const auto root = folder.folder.getFile();
    const auto path = folder / "p.settings";
    ASSERT_TRUE (path.replaceWithText ("<PROPERTIES><VALUE name=\"kept\" val=\"1\"/></PROPERTIES>"));
    ASSERT_TRUE ((folder / ".p.settings.tmp-1a2b").replaceWithText ("<PROPERTIES>"));
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    ASSERT_EQ (::chown (root.getFullPathName().toRawUTF8(), owner, (gid_t) -1), 0);
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0300), 0);

    CollectedLog log;
    bool listable = true, saved = false;
    SettingsFile::Loaded loaded = SettingsFile::Loaded::noFile;
    std::thread saver (
        [&]
        {
            if (::geteuid() == 0)
                ::setfsuid (owner);
            if (auto* listing = ::opendir (root.getFullPathName().toRawUTF8()))
                ::closedir (listing);
            else
                listable = false;
            SettingsFile settings (path, 3000);
            loaded = settings.getLoaded();
            settings.setValue ("ER-Morphing", "1");
            saved = settings.save();
        });
    saver.join();
    ::chmod (root.getFullPathName().toRawUTF8(), 0700);

    EXPECT_FALSE (listable) << "the folder must not be readable for the save";
    EXPECT_EQ (loaded, SettingsFile::Loaded::read);
    EXPECT_TRUE (saved) << log.messages.joinIntoString ("\n");
    EXPECT_FALSE (log.messages.joinIntoString ("\n").contains ("not saved"));
    const SettingsFile read (path, 3000);
    EXPECT_EQ (read.getValue ("ER-Morphing"), "1");
    EXPECT_EQ (read.getValue ("kept"), "1");
    EXPECT_EQ (namesIn (root), ".p.settings.tmp-1a2b p.settings");
}
