#include "framework/SettingsFile.h"

#include <gtest/gtest.h>

namespace
{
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
    return values;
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
        juce::PropertiesFile::Options options;
        options.storageFormat = format;
        {
            juce::PropertiesFile written (path, options);
            written.getAllProperties() = awkwardValues();
            ASSERT_TRUE (written.save());
        }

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
        juce::PropertiesFile::Options options;
        options.storageFormat = format;
        juce::PropertiesFile written (folder / "p.settings", options);
        written.getAllProperties() = awkwardValues();
        ASSERT_TRUE (written.save());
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
