#include "DispatchMessages.h"
#include "processor/ZolGlobalSettings.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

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
