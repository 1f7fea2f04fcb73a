#include "DamagedSettingsRecipes.h"
#include "DispatchMessages.h"
#include "FaultLimit.h"
#include "processor/ZolGlobalSettings.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <future>

namespace
{
void writeSettings (const TemporaryHome& home, const juce::String& version, bool morphing)
{
    juce::PropertiesFile file (home.settingsFile(), ZolGlobalSettings::getOptions());
    file.setValue ("PluginVersion", version);
    file.setValue ("ER-Morphing", morphing);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

TEST (ZolGlobalSettings, LivesInTheUsersConfigurationFolder)
{
    TemporaryHome home;
    EXPECT_EQ (ZolGlobalSettings::getSettingsFile(), home.settingsFile());
    EXPECT_TRUE (
        ZolGlobalSettings().getPresetDirectory().getFullPathName().endsWith ("quillon-audio/Presets"));
}

TEST (ZolGlobalSettings, FirstRunAndVersionRules)
{
    struct Case
    {
        const char* what;
        const char* storedVersion; // null: no file
        bool storedMorphing;
        bool expectedMorphing;
    };
    const Case cases[] = {
        {"no file", nullptr, false, true},
        {"this version, switched off", "2.0.1", false, false},
        {"this version, switched on", "2.0.1", true, true},
        {"another version", "1.0", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TemporaryHome home;
        if (c.storedVersion != nullptr)
            writeSettings (home, c.storedVersion, c.storedMorphing);
        const auto before =
            home.settingsFile().existsAsFile() ? home.settingsFile().loadFileAsString() : juce::String();

        {
            ZolGlobalSettings settings;
            EXPECT_EQ (settings.getERMorphing(), c.expectedMorphing);
        }
        const auto after =
            home.settingsFile().existsAsFile() ? home.settingsFile().loadFileAsString() : juce::String();
        EXPECT_EQ (before, after) << "loading alone writes nothing";
    }
}

TEST (ZolGlobalSettings, ChangingTheSwitchNotifiesAndSavesAfterTheDelay)
{
    TemporaryHome home;
    ChangeCounter counter;
    {
        ZolGlobalSettings settings;
        settings.addChangeListener (&counter);

        settings.setERMorphing (true); // the current value: nothing happens
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        EXPECT_EQ (counter.count, 0);

        settings.setERMorphing (false);
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return counter.count > 0; }));
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        EXPECT_EQ (counter.count, 1);
        EXPECT_FALSE (home.settingsFile().existsAsFile()) << "saved only after the delay";

        EXPECT_TRUE (dispatchMessagesUntil ([&] { return home.settingsFile().existsAsFile(); }));
        settings.removeChangeListener (&counter);
    }
    ZolGlobalSettings reread;
    EXPECT_FALSE (reread.getERMorphing());

    juce::PropertiesFile raw (home.settingsFile(), ZolGlobalSettings::getOptions());
    EXPECT_EQ (raw.getValue ("PluginVersion"), "2.0.1");
}

TEST (ZolGlobalSettings, UnsavedChangeIsWrittenWhenTheSettingsGo)
{
    TemporaryHome home;
    {
        ZolGlobalSettings settings;
        settings.setERMorphing (false);
    }
    EXPECT_FALSE (ZolGlobalSettings().getERMorphing());
}

namespace
{
/** What is at a path, without following a link or opening it: its type and size, or -1 when nothing. */
std::pair<int, juce::int64> entryAt (const juce::File& f)
{
    struct stat status = {};
    if (::lstat (f.getFullPathName().toRawUTF8(), &status) != 0)
        return {-1, -1};
    return {(int) (status.st_mode & S_IFMT), (juce::int64) status.st_size};
}
} // namespace

// Each recipe once blocked the host in open (a pipe), overflowed its stack (deep XML), kept it for a
// minute or more (references, keys, an inflate bomb, a huge sparse file) or aborted it (a document type
// naming /dev/zero). The settings are built on a thread of their own, so that a reader blocked in open
// fails the test instead of hanging it; the limit (counted by FaultLimit) is one only such a reader reaches.
TEST (ZolGlobalSettings, ADamagedFileIsMovedAsideWholeAndTheDefaultsStart)
{
    constexpr auto limit = std::chrono::seconds (60);
    for (const auto& recipe : DamagedSettingsRecipes::recipes ((juce::int64) 64 << 20))
    {
        SCOPED_TRACE (recipe.name);
        TemporaryHome home;
        const auto path = home.settingsFile();
        ASSERT_TRUE (path.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (recipe.make (path));
        const auto damaged = entryAt (path);

        auto built = std::async (std::launch::async, [] { return ZolGlobalSettings().getERMorphing(); });
        if (!readyWithin (built, limit))
        {
            ADD_FAILURE() << "still reading after " << limit.count() << " s";
            // A reader waiting in a pipe's open is let go by a writer that comes and goes, as often as
            // it opens the pipe.
            do
            {
                const int writer = ::open (path.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close (writer);
            } while (built.wait_for (std::chrono::milliseconds (50)) != std::future_status::ready);
        }
        EXPECT_TRUE (built.get()) << "first run: morphing on";

        const auto aside = path.getSiblingFile (path.getFileName() + ".damaged");
        EXPECT_EQ (entryAt (aside), damaged) << "moved aside as it was";
        EXPECT_EQ (entryAt (path).first, -1) << "nothing written in its place";
    }
}

TEST (ZolGlobalSettings, AFileMovedAsideBeforeKeepsItsNameAndTheNextGetsAnother)
{
    TemporaryHome home;
    const auto path = home.settingsFile();
    path.getParentDirectory().createDirectory();
    for (const char* expected : {".damaged", ".damaged-2", ".damaged-3"})
    {
        ASSERT_TRUE (path.replaceWithText (juce::String ("no XML, moved to ") + expected));
        ZolGlobalSettings settings;
        EXPECT_EQ (path.getSiblingFile (path.getFileName() + expected).loadFileAsString(),
                   juce::String ("no XML, moved to ") + expected);
    }

    // After a damaged file the settings save as usual, into a new file.
    {
        ZolGlobalSettings settings;
        settings.setERMorphing (false);
    }
    EXPECT_FALSE (ZolGlobalSettings().getERMorphing());
}
