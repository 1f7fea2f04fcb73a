/*
 * Tests how Preset saves and loads its file: one zlib stream holding a single XML element with the
 * parameter block (as PresetData) and three texts, built and read with the PresetFileHelpers
 * block, element, zlib, inflate and writeFile functions. Each case works inside a TestFolder and
 * starts from makePreset. Failure cases take a Snapshot of a preset filled by loadedPreset before
 * the call and compare it after, so a failed load or save that touched any field shows. Parsing
 * cases also time each load against a ten-second bound, which a reader that makes one pass stays
 * well under.
 */
#include "parameters/FourCC.h"
#include "parameters/Parameter.h"
#include "shell/Preset.h"
#include "shell/PresetFileHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace PresetFileHelpers;

namespace
{
// The three error texts the tests expect in Preset's results. They are compared verbatim with
// getErrorMessage(), so each must match Preset's own text character for character.
constexpr const char* notAPresetFile = "Not a PresetFile";
constexpr const char* couldNotOpen = "File could not be opened";
constexpr const char* noWritePermission = "No Write Permisson";

// Scratch directory for one case. The TemporaryFile only supplies a unique path, the constructor
// turns it into a directory, and the destructor body removes the whole tree before the member's
// own destructor runs.
struct TestFolder
{
    TestFolder() { folder.getFile().createDirectory(); }
    ~TestFolder() { folder.getFile().deleteRecursively(); }
    // Joins a relative name onto the folder; names holding slashes reach nested paths. The file
    // need not exist yet.
    juce::File operator/ (const char* name) const { return folder.getFile().getChildFile (name); }
    juce::File get() const { return folder.getFile(); }

    juce::TemporaryFile folder;
};

// Every preset under test uses this extension, so the file names and expected names in the tests
// are built around it.
Preset makePreset()
{
    Preset p;
    p.setFileExtension ("zol2preset");
    return p;
}

/** Every field a failure must leave alone. */
struct Snapshot
{
    // Copies every field but the extension, which no failure case can change.
    explicit Snapshot (const Preset& p)
        : file (p.file), data (p.data), instrument (p.instrument), library (p.library),
          microphonePosition (p.microphonePosition)
    {
    }
    bool operator== (const Snapshot& o) const
    {
        return file == o.file && data == o.data && instrument == o.instrument && library == o.library
               && microphonePosition == o.microphonePosition;
    }

    juce::File file;
    juce::MemoryBlock data;
    juce::String instrument, library, microphonePosition;
};

/** A preset that already holds a file, a block and texts, so that a failure that touched them shows. */
Preset loadedPreset (const TestFolder& folder)
{
    auto p = makePreset();
    // A non-empty block and non-empty texts, so a failed load that cleared or replaced any of them
    // differs from the snapshot.
    p.data = block ({{fourCC ("PiNa"), "Before"}});
    p.instrument = "Horn";
    p.library = "Brass";
    p.microphonePosition = "Tree";
    // The successful save also sets p.file, so the snapshot catches a failure that changed the
    // file too. EXPECT is used rather than ASSERT because ASSERT only works in functions returning
    // void.
    auto f = folder / "before.zol2preset";
    EXPECT_TRUE (p.saveToFile (f).wasOk());
    return p;
}

} // namespace

// Decompresses the saved file and compares the whole element text. This pins the attribute order,
// the escaping of quotes, ampersands and angle brackets, and PresetData as the block's byte count,
// a full stop, then its packed characters.
TEST (Preset, FileIsOneZlibStreamOfTheEscapedElement)
{
    TestFolder folder;
    auto p = makePreset();
    p.data.append ("abc", 3);
    p.instrument = "Violin \"1st\" & co";
    p.library = "<Strings>";
    p.microphonePosition = "Close";
    auto f = folder / "Solo Violin.zol2preset";
    ASSERT_TRUE (p.saveToFile (f).wasOk());

    juce::MemoryBlock raw;
    ASSERT_TRUE (f.loadFileAsData (raw));
    ASSERT_GE (raw.getSize(), 2u);
    // These are the two header bytes of a zlib stream. Raw XML, or any other wrapper, fails here
    // before the text is compared.
    EXPECT_EQ ((juce::uint8) raw[0], 0x78);
    EXPECT_EQ ((juce::uint8) raw[1], 0x9c);
    // "abc" is 0x61 0x62 0x63; read six bits at a time from the least significant bit up:
    // 33, 9, 54, 24 -> g I 1 X in the block alphabet.
    EXPECT_EQ (inflate (raw), "<Preset PresetData=\"3.gI1X\" Instrument=\"Violin &quot;1st&quot; &amp; co\" "
                              "Library=\"&lt;Strings&gt;\" Microphone-Position=\"Close\"/>");
}

// Round-trips each block and its texts through a real file. Where storedData is set, it also
// checks the attribute as written.
TEST (Preset, SaveAndLoadKeepTheBlockAndTheTexts)
{
    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
        juce::String instrument, library, microphonePosition;
        const char* storedData; // null: not checked
    };
    // An empty block is stored as its size of zero and a full stop with nothing after it. The
    // other cases check only that what is read back equals what was written.
    const Case cases[] = {
        {"empty block", {}, "", "", "", "0."},
        {"block and plain texts", block ({{fourCC ("PiNa"), "Cello"}, {fourCC ("PiOG"), -6.5}}), "Cello",
         "Strings", "Close", nullptr},
        {"markup characters", block ({{fourCC ("PiMu"), true}}), "A \"quoted\" & <bracketed> 'text'",
         "x > y < z", "&amp; stays literal", nullptr},
        {"non-ASCII and line breaks", block ({}), juce::String::fromUTF8 ("Fl\xc3\xbcgelhorn"),
         "line 1\nline 2", "\ttab", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh folder for each case, so no file left by an earlier case can satisfy the load.
        TestFolder folder;
        auto written = makePreset();
        written.data = c.data;
        written.instrument = c.instrument;
        written.library = c.library;
        written.microphonePosition = c.microphonePosition;
        auto f = folder / "p.zol2preset";
        ASSERT_TRUE (written.saveToFile (f).wasOk());

        // Looks inside the decompressed text for the exact PresetData attribute, quotes included.
        if (c.storedData != nullptr)
        {
            juce::MemoryBlock raw;
            f.loadFileAsData (raw);
            EXPECT_TRUE (inflate (raw).contains (juce::String ("PresetData=\"") + c.storedData + "\""));
        }

        auto read = makePreset();
        // read starts out empty, so any equality below can only come from the file.
        ASSERT_TRUE (read.loadFromFile (f).wasOk());
        EXPECT_TRUE (read.data == c.data);
        EXPECT_EQ (read.instrument, c.instrument);
        EXPECT_EQ (read.library, c.library);
        EXPECT_EQ (read.microphonePosition, c.microphonePosition);
        // A successful load records the file it read.
        EXPECT_EQ (read.file, f);
    }
}

TEST (Preset, ExtensionIsNormalisedAndAddedWhenMissing)
{
    // The given extension is trimmed, lowercased and stripped of dots and spaces; an empty one
    // becomes "preset". For example, " .ZOL2Preset" gives "zol2preset" and "My Ext." gives
    // "myext".
    const std::pair<const char*, const char*> extensions[] = {
        {" .ZOL2Preset", "zol2preset"}, {"zol2preset", "zol2preset"}, {"", "preset"}, {"My Ext.", "myext"}};
    for (const auto& [given, stored] : extensions)
    {
        Preset p;
        p.setFileExtension (given);
        EXPECT_EQ (p.extension, stored) << "given \"" << given << "\"";
    }

    // A missing extension is added and a different one is replaced. The preset's own extension is
    // kept in whatever case it was given, so it is matched without regard to case.
    const std::pair<const char*, const char*> names[] = {{"Strings", "Strings.zol2preset"},
                                                         {"Strings.txt", "Strings.zol2preset"},
                                                         {"Strings.ZOL2PRESET", "Strings.ZOL2PRESET"},
                                                         {"Strings.zol2preset", "Strings.zol2preset"}};
    for (const auto& [given, saved] : names)
    {
        TestFolder folder;
        auto p = makePreset();
        // saveToFile takes f by reference and rewrites it to the name it actually used; the next
        // lines check both f and p.file against that name.
        auto f = folder / given;
        ASSERT_TRUE (p.saveToFile (f).wasOk()) << given;
        EXPECT_EQ (f, folder / saved) << given;
        EXPECT_TRUE ((folder / saved).existsAsFile()) << given;
        EXPECT_EQ (p.file, f) << given;
    }

    // The preset folder does not exist before the first save into it.
    TestFolder folder;
    auto p = makePreset();
    auto nested = folder / "Presets/Strings/Violin";
    // "Violin" has no extension, so ".zol2preset" is added, and the Presets and Strings folders
    // are created on the way.
    ASSERT_TRUE (p.saveToFile (nested).wasOk());
    EXPECT_TRUE ((folder / "Presets/Strings/Violin.zol2preset").existsAsFile());
}

TEST (Preset, FailuresReportTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char* what;
        bool save;
        // Sets up the file system state for the case and returns the file the call is to use.
        std::function<juce::File (const TestFolder&)> target;
        const char* message;
    };
    // Valid preset content, so the first two cases can only fail on the extension.
    const auto validPresetBytes = zlib (element (block ({{fourCC ("PiNa"), "Other"}})));
    const Case cases[] = {
        {"valid content under another extension", false,
         [&] (const TestFolder& d) { return writeFile (d / "valid.txt", validPresetBytes); }, notAPresetFile},
        {"valid content without extension", false,
         [&] (const TestFolder& d) { return writeFile (d / "valid", validPresetBytes); }, notAPresetFile},
        {"missing file", false, [] (const TestFolder& d) { return d / "missing.zol2preset"; }, couldNotOpen},
        {"a folder", false,
         [] (const TestFolder& d)
         {
             (d / "folder.zol2preset").createDirectory();
             // A directory under a preset name: it exists, but cannot be opened as a file.
             return d / "folder.zol2preset";
         },
         couldNotOpen},
        {"save below a plain file", true,
         [] (const TestFolder& d)
         {
             // A plain file in the parent's place, so no folder can be made under it.
             writeFile (d / "plain", juce::MemoryBlock ("x", 1));
             return d / "plain/new.zol2preset";
         },
         noWritePermission},
        {"save over a folder that holds files", true,
         [] (const TestFolder& d)
         {
             // A non-empty folder already holds the target name, so the save cannot put its file
             // there.
             writeFile (d / "taken.zol2preset/inside", juce::MemoryBlock ("x", 1));
             return d / "taken.zol2preset";
         },
         noWritePermission},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestFolder folder;
        // loadedPreset saves before.zol2preset here first, so the folder is never empty when the
        // case runs.
        auto p = loadedPreset (folder);
        const Snapshot before (p);
        auto f = c.target (folder);
        // Each case makes exactly one call, a save or a load as the case says, on the preset
        // already filled.
        const auto result = c.save ? p.saveToFile (f) : p.loadFromFile (f);
        EXPECT_EQ (result.getErrorMessage(), c.message);
        // Snapshot equality covers the file, the block and all three texts. The count check below
        // works because ignoreHiddenFiles drops hidden entries, so any hidden leftover makes the
        // two counts differ.
        EXPECT_TRUE (Snapshot (p) == before);
        // A failed save leaves no half-written file behind.
        EXPECT_EQ (folder.get().getNumberOfChildFiles (
                       juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
                   folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"));
    }
}

TEST (Preset, ContentThatIsNoPresetIsRefusedWholesale)
{
    // Zeros, which compress to very little, yet inflate to 1024 bytes past maxTextBytes.
    juce::MemoryBlock zeros (Preset::maxTextBytes + 1024, true);
    // 100,000 nested opening tags and no closing ones.
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    // An entity whose definition refers to itself twice, so expanding &a; would never end.
    const juce::String entities =
        "<!DOCTYPE Preset [<!ENTITY a \"&a;&a;\">]><Preset PresetData=\"0.\" Instrument=\"&a;\"/>";
    juce::MemoryBlock damaged = block ({{fourCC ("PiNa"), "x"}});
    damaged.setSize (damaged.getSize() - 1); // the value is cut short

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        {"empty file", {}},
        {"not zlib", juce::MemoryBlock ("<Preset PresetData=\"0.\"/>", 25)},
        {"zlib cut short",
         [&]
         {
             // Text long enough to need a real stream; halving it leaves the inflater without its
             // end.
             auto z = zlib (element (block ({{fourCC ("PiNa"), "Long enough to need a real stream"}})));
             z.setSize (z.getSize() / 2);
             return z;
         }()},
        {"text that is no XML", zlib ("just words")},
        {"no PresetData", zlib ("<Preset Instrument=\"Viola\"/>")},
        {"PresetData without full stop", zlib ("<Preset PresetData=\"gI1X\"/>")},
        {"negative size", zlib ("<Preset PresetData=\"-1.AAAA\"/>")},
        {"size beyond its characters", zlib ("<Preset PresetData=\"2000000000.AAAA\"/>")},
        {"size past int range", zlib ("<Preset PresetData=\"99999999999.AAAA\"/>")},
        {"damaged parameter block", zlib (element (damaged))},
        {"count with no entries", zlib (element (juce::MemoryBlock ("\x05\x00\x00\x00", 4)))},
        {"inflates past the limit", zlib (zeros.getData(), zeros.getSize())},
        {"deeply nested elements", zlib (deep)},
        {"broken UTF-8",
         []
         {
             // The byte 0xff can never appear in UTF-8, so this text cannot be decoded. sizeof - 1
             // drops the terminating zero.
             const char text[] = "<Preset PresetData=\"0.\" Instrument=\"\xff\"/>";
             return zlib (text, sizeof (text) - 1);
         }()},
        {"self-referencing entity", zlib (entities)},
        // JUCE decodes an overlong zero as the end of the text: the rest of the value would go on save.
        {"overlong UTF-8",
         []
         {
             const char text[] = "<Preset PresetData=\"0.\" Instrument=\"Horn\xc0\x80 in F\"/>";
             return zlib (text, sizeof (text) - 1);
         }()},
        {"zlib cut before its checksum",
         [&]
         {
             auto z = zlib (element (block ({{fourCC ("PiNa"), "Whole"}})));
             // Drops the four trailing bytes in which a zlib stream keeps its Adler-32 checksum;
             // the data before them still inflates.
             z.setSize (z.getSize() - 4);
             return z;
         }()},
        {"zlib with a wrong checksum",
         [&]
         {
             auto z = zlib (element (block ({{fourCC ("PiNa"), "Whole"}})));
             // Flips the lowest bit of the last checksum byte, leaving the data itself intact.
             z[z.getSize() - 1] ^= 0x01;
             return z;
         }()},
    };
    for (const auto& [what, bytes] : cases)
    {
        SCOPED_TRACE (what);
        TestFolder folder;
        auto p = loadedPreset (folder);
        const Snapshot before (p);
        const auto f = writeFile (folder / "hostile.zol2preset", bytes);
        // Every kind of unusable content gets the same message, whichever stage of decoding
        // refused it.
        EXPECT_EQ (p.loadFromFile (f).getErrorMessage(), notAPresetFile);
        EXPECT_TRUE (Snapshot (p) == before);
    }

    // The element ends at the first zero byte; what follows is not read.
    TestFolder folder;
    auto p = makePreset();
    juce::MemoryOutputStream padded;
    padded << element (block ({{fourCC ("PiNa"), "Kept"}}));
    padded.writeByte (0);
    padded << "<junk";
    // The zero and the junk lie inside the compressed text, so only the reader's stop at the zero
    // keeps this load from failing.
    const auto f = writeFile (folder / "padded.zol2preset", zlib (padded.getData(), padded.getDataSize()));
    ASSERT_TRUE (p.loadFromFile (f).wasOk());
    EXPECT_TRUE (p.data == block ({{fourCC ("PiNa"), "Kept"}}));
}

// JUCE's XML reader copied an attribute's text so far for each character reference in it: 838,800 x
// "a&lt;" in one attribute (6 KB compressed) kept the message thread for 90 to 170 s, a million "&#9;"
// for 15 to 38 s, and every new attribute name entered a process-wide string pool kept sorted. The
// preset's reader takes each in one pass: what is well formed loads, the rest is refused. The time limit
// is one only a parse that is not linear reaches.
TEST (Preset, CostlyAndHostilePresetsAreReadInOnePassOverTheirText)
{
    // Puts an already escaped value into the element as it stands, so its references reach the
    // reader exactly as written.
    const auto quoted = [] (const juce::String& instrument)
    { return "<Preset PresetData=\"0.\" Instrument=\"" + instrument + "\" Library=\"\"/>"; };
    juce::MemoryOutputStream manyAttributes; // (a juce::String would copy itself on every append)
    manyAttributes << "<Preset PresetData=\"0.\"";
    // 100,000 distinct names, a0 through a99999, each with an empty value.
    for (int i = 0; i < 100000; ++i)
        manyAttributes << " a" << i << "=\"\"";
    manyAttributes << "/>";

    struct Case
    {
        const char* what;
        juce::String text;
        const char* instrument; // null: refused
        // What the references decode to; for example, 838,800 repetitions of "a&lt;" become
        // 838,800 repetitions of "a<".
        juce::String expectedInstrument;
    };
    // The first three cases are well formed and must load with their references decoded. The rest
    // repeat an attribute, pile up 100,000 attribute names, put a reference outside any value or
    // an unescaped "<" inside one, or add a child element, and each must be refused.
    const Case cases[] = {
        {"838,800 x a&lt; in one attribute", quoted (juce::String::repeatedString ("a&lt;", 838800)), "",
         juce::String::repeatedString ("a<", 838800)},
        {"a million &#9; in one attribute", quoted (juce::String::repeatedString ("&#9;", 1000000)), "",
         juce::String::repeatedString ("\t", 1000000)},
        {"a long value with one reference", quoted ("&amp;" + juce::String::repeatedString ("a", 5000)), "",
         "&" + juce::String::repeatedString ("a", 5000)},
        {"the same attribute 5000 times",
         "<Preset PresetData=\"0.\"" + juce::String::repeatedString (" Instrument=\"&amp;\"", 5000) + "/>",
         nullptr,
         {}},
        {"100,000 attribute names", manyAttributes.toString(), nullptr, {}},
        {"a reference outside any value", "<Preset PresetData=\"0.\" &amp;/>", nullptr, {}},
        {"a tag inside a value", quoted ("<Preset"), nullptr, {}},
        {"a child element", "<Preset PresetData=\"0.\"><Preset PresetData=\"0.\"/></Preset>", nullptr, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = zlib (c.text);
        // Loads straight from bytes, so the timing covers inflating and parsing without any file
        // access.
        Preset p = makePreset();
        const Snapshot before (p);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto result = p.loadFromBytes (file.getData(), file.getSize());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0) << "one pass";
        if (c.instrument == nullptr)
        {
            EXPECT_EQ (result.getErrorMessage(), notAPresetFile);
            EXPECT_TRUE (Snapshot (p) == before);
        }
        else
        {
            EXPECT_TRUE (result.wasOk());
            EXPECT_EQ (p.instrument, c.expectedInstrument);
        }
    }
    // The 6 KB file of the report.
    EXPECT_LT (zlib (cases[0].text).getSize(), 8000u);
}

namespace
{
// Builds count copies of one code point, used to fill fields to their longest.
juce::String repeated (juce::juce_wchar c, int count)
{
    return juce::String::repeatedString (juce::String::charToString (c), count);
}

/** Every character a field takes that the writer escapes or writes as a reference: the markup
    characters and the control characters (pasted text keeps tabs and the like; a file may hold line
    breaks). */
juce::String everyEscapedCharacter()
{
    // Markup characters, entity and reference text that must stay literal, and CDATA and comment
    // delimiters. The loop then adds every control character from 1 to 31, then DEL; it starts at
    // 1 because a juce::String ends at a zero.
    juce::String s ("& < > \" ' &amp; &#38; ]]> <!-- -->");
    for (juce::juce_wchar c = 1; c < 32; ++c)
        s += juce::String::charToString (c);
    return s + juce::String::charToString (0x7f);
}
} // namespace

// The writer turns every non-ASCII character into a reference and the markup characters into entities,
// so a text of a few thousand characters holds thousands of references: 520 Japanese characters in the
// instrument, 4101 Cyrillic ones, or 4096 letters and one "&" were saved and then refused. Each text
// the editor's fields take, at any length they take, must read back equal.
TEST (Preset, EveryTextTheEditorsFieldsTakeReadsBackEqual)
{
    // The longest text a field takes. Each field at this length, in the characters that write out
    // longest, must still load.
    const auto longest = Preset::maxFieldCharacters;
    // Three characters of three UTF-8 bytes each: 174 copies give 522 characters, which substring
    // cuts to 520.
    const auto japanese = juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    const auto cyrillic = juce::String::fromUTF8 ("\xd0\x96");
    struct Case
    {
        const char* what;
        juce::String instrument, library, microphonePosition;
    };
    const Case cases[] = {
        {"520 Japanese characters", juce::String::repeatedString (japanese, 174).substring (0, 520), "", ""},
        {"4101 Cyrillic characters", repeated (0x416, 4101), "", ""},
        {"4096 letters and one &", juce::String::repeatedString ("a", 4096) + "&", "", ""},
        {"10,000 non-ASCII characters", juce::String::repeatedString (japanese + cyrillic, 2500), "", ""},
        {"each field at its longest, of the character written longest (&#1114111;)",
         repeated (0x10ffff, longest), repeated (0x10ffff, longest), repeated (0x10ffff, longest)},
        {"each field at its longest, of markup characters", repeated ('&', longest), repeated ('<', longest),
         repeated ('"', longest)},
        {"each field at its longest, of a four-byte character", repeated (0x1f3bb, longest),
         repeated (0x1f3bb, longest), repeated (0x1f3bb, longest)},
        {"every escaped character", everyEscapedCharacter(), everyEscapedCharacter(),
         everyEscapedCharacter()},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestFolder folder;
        auto written = makePreset();
        // The block carries the instrument text too, so the block's own string encoding is read
        // back at the same length.
        written.data = block ({{fourCC ("PiNa"), c.instrument}});
        written.instrument = c.instrument;
        written.library = c.library;
        written.microphonePosition = c.microphonePosition;
        auto f = folder / "p.zol2preset";
        ASSERT_TRUE (written.saveToFile (f).wasOk());

        auto read = makePreset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (read.loadFromFile (f).wasOk());
        // Thousands of references per field must still be read in one pass.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 10000.0) << "one pass";
        EXPECT_TRUE (read.data == written.data);
        EXPECT_TRUE (read.instrument == c.instrument);
        EXPECT_TRUE (read.library == c.library);
        EXPECT_TRUE (read.microphonePosition == c.microphonePosition);
    }
}

TEST (Preset, SavingOverAnOldFileReplacesItWhole)
{
    TestFolder folder;
    auto f = folder / "Strings.zol2preset";
    // Sixteen bytes of old content under the preset's name; the save must replace them, not fail
    // or append.
    writeFile (f, juce::MemoryBlock ("old preset bytes", 16));

    auto p = makePreset();
    p.instrument = "New";
    ASSERT_TRUE (p.saveToFile (f).wasOk());

    auto read = makePreset();
    ASSERT_TRUE (read.loadFromFile (f).wasOk());
    EXPECT_EQ (read.instrument, "New");
    // A count of one also shows that the save left no other file beside the preset.
    EXPECT_EQ (folder.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "nothing but the preset is left in the folder";
}
