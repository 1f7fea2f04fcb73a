/*
 * Tests the preferences window, whose morphing switch sets the ER morphing flag held by the
 * process-wide settings. That flag also goes into the settings' properties file under
 * "ER-Morphing" with a single change broadcast, so the file then needs saving. A window shows the
 * flag as it was when the window was built, and a click that agrees with the flag neither
 * broadcasts nor marks the file. Since the settings outlive each test, every test starts by
 * switching the flag off and saving. The last test pins the window's centred bounds and its rows.
 */
#include "EditorFixture.h"
#include "ui/ZolPreferences.h"

#include <gtest/gtest.h>

namespace
{
// Counts change callbacks from one broadcaster; JUCE delivers those asynchronously, so counts are
// read only after messages are dispatched.
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b)
    {
        broadcaster.addChangeListener (this);
    }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

class ZolPreferencesTest : public EditorFixture
{
protected:
    // Shared by every editor and every test in the process, so each test sets the state it needs
    // first.
    static ZolGlobalSettings& settings() { return ZolGlobalProcessor::getInstance()->getSettings(); }

    static ZolPreferences& preferencesOf (ZolUserInterface& editor)
    {
        // The reference cast throws std::bad_cast if the editor's preferences window is another
        // type.
        return dynamic_cast<ZolPreferences&> (editor.getPreferencesWindow());
    }

    /** A user's click: the button toggles itself and tells its listeners, by message. */
    static void click (juce::Button& button)
    {
        // JUCE's triggerClick posts the click as a message, so it only takes effect once messages
        // are dispatched.
        button.triggerClick();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
    }

    /** Starts from the switch off and a settings file with nothing left to save. */
    static void startSwitchedOff()
    {
        // Switching off and saving leaves a clean file, so needsToBeSaved below can only be set by
        // the click.
        settings().setERMorphing (false);
        settings().getPropertiesFile().saveIfNeeded();
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        ASSERT_FALSE (settings().getPropertiesFile().needsToBeSaved());
    }
};
} // namespace

TEST_F (ZolPreferencesTest, TheSwitchSetsTheProcessWideFlagOnceStoresItAndHasTheSettingsSaved)
{
    auto& processor = addProcessor();
    startSwitchedOff();
    auto& editor = openEditor (processor);
    auto& preferences = preferencesOf (editor);
    auto& morphing = preferences.getMorphingSwitch();
    ChangeCounter changes (settings());

    // On, then off again, so the switch is checked in both directions from the same starting
    // state.
    for (const bool expected : {true, false})
    {
        SCOPED_TRACE (expected);
        const int before = changes.count;
        click (morphing);
        // A second dispatch for the change broadcast the click caused, which arrives as another
        // message.
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
        EXPECT_EQ (morphing.getToggleState(), expected);
        EXPECT_EQ (settings().getERMorphing(), expected);
        EXPECT_EQ (changes.count - before, 1);
        auto& file = settings().getPropertiesFile();
        ASSERT_TRUE (file.containsKey ("ER-Morphing"));
        // The default is the opposite value, so a missing or stale entry fails the check.
        EXPECT_EQ (file.getBoolValue ("ER-Morphing", !expected), expected);
        EXPECT_TRUE (file.needsToBeSaved());
        // Saving now means the next pass sees needsToBeSaved set only by its own click.
        file.saveIfNeeded();
    }

    click (preferences.getCloseButton());
    EXPECT_FALSE (preferences.isVisible());
}

TEST_F (ZolPreferencesTest,
        AnotherEditorsWindowShowsTheStateItWasBuiltWithAndAClickAgreeingWithTheFlagChangesNothing)
{
    auto& one = addProcessor();
    auto& two = addProcessor();
    startSwitchedOff();
    auto& first = openEditor (one);
    auto& second = openEditor (two);
    auto& firstSwitch = preferencesOf (first).getMorphingSwitch();
    auto& secondSwitch = preferencesOf (second).getMorphingSwitch();
    ASSERT_FALSE (secondSwitch.getToggleState());
    ChangeCounter changes (settings());

    // Only the first window's switch is clicked; the second was built while the flag was off.
    click (firstSwitch);
    ASSERT_TRUE (settings().getERMorphing());
    EXPECT_FALSE (secondSwitch.getToggleState()) << "built before the change";
    EXPECT_TRUE (preferencesOf (openEditor (addProcessor())).getMorphingSwitch().getToggleState())
        << "an editor opened now shows the current state";
    settings().getPropertiesFile().saveIfNeeded();
    // Saved and zeroed here, so the next click's effects are measured from a clean file and a zero
    // count.
    changes.count = 0;

    // The second switch turns on and the flag is already on: no broadcast and nothing to save.
    click (secondSwitch); // on, as the flag already is
    EXPECT_TRUE (settings().getERMorphing());
    EXPECT_EQ (changes.count, 0);
    EXPECT_FALSE (settings().getPropertiesFile().needsToBeSaved());

    // Now the switch turns off against a flag that is on, so the flag follows and one change is
    // broadcast.
    click (secondSwitch);
    EXPECT_FALSE (settings().getERMorphing());
    EXPECT_EQ (changes.count, 1);
}

TEST_F (ZolPreferencesTest, StaysCentredAtItsSizeWithItsRowsWhereTheLayoutPutsThem)
{
    auto& editor = openEditor (addProcessor());
    auto& preferences = preferencesOf (editor);
    // Two sizes, so the bounds must follow the last resize, not the first.
    editor.setSize (1200, 700);
    editor.setSize (1600, 1000);
    // A 600 by 310 window centred in 1600 by 1000: (1600-600)/2 = 500 and (1000-310)/2 = 345.
    EXPECT_EQ (preferences.getBounds(), juce::Rectangle<int> (500, 345, 600, 310));

    const std::pair<juce::Component*, juce::Rectangle<int>> children[] = {
        {&preferences.getCloseButton(), {2, 1, 70, 29}},
        {&preferences.getMorphingSwitch(), {140, 58, 16, 16}},
        {&preferences.getSupportLabel(), {148, 235, 415, 22}},
        {&preferences.getWebsiteLabel(), {148, 261, 415, 22}},
    };
    for (const auto& [child, bounds] : children)
        EXPECT_EQ (child->getBounds(), bounds) << child->getName();
    EXPECT_TRUE (preferences.getSupportLabel().getText().isNotEmpty());
    EXPECT_TRUE (preferences.getWebsiteLabel().getText().startsWith ("https://"));
}
