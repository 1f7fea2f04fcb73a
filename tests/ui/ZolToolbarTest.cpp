/*
 * Tests the editor's toolbar on a live editor from EditorFixture: its group buttons, size buttons,
 * preferences button with its gear, and help button. GroupChanges and ButtonEar attach as
 * listeners for their lifetime and only count what they hear, so a test can tell whether a change
 * made any notification. click fires a button and pumps the message loop until the click reaches
 * listeners, since triggerClick delivers it later. groupsOn and groupsEnabled turn the eight group
 * buttons into lists of group numbers to compare whole.
 */
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "ui/ZolToolbar.h"

#include <gtest/gtest.h>

namespace
{
// Counts selected-group notifications from the manager it was built with; it registers in the
// constructor and unregisters in the destructor, so it must not outlive that manager.
struct GroupChanges : UserInterfaceGroupManager::SelectedGroupListener
{
    explicit GroupChanges (UserInterfaceGroupManager& m) : manager (m)
    {
        manager.addSelectedGroupListener (this);
    }
    ~GroupChanges() override { manager.removeSelectedGroupListener (this); }
    void selectedGroupChanged() override { ++count; }
    UserInterfaceGroupManager& manager;
    int count = 0;
};

/** Counts what a button tells its listeners. */
struct ButtonEar : juce::Button::Listener
{
    // Listens only while it lives: the destructor removes it, so it must be destroyed before the
    // button it holds.
    explicit ButtonEar (juce::Button& b) : button (b) { button.addListener (this); }
    ~ButtonEar() override { button.removeListener (this); }
    void buttonClicked (juce::Button*) override { ++clicks; }
    void buttonStateChanged (juce::Button*) override { ++stateChanges; }
    juce::Button& button;
    int clicks = 0, stateChanges = 0;
};

class ZolToolbarTest : public EditorFixture
{
protected:
    /** A click as the mouse makes it, delivered by the message loop. */
    void click (juce::Button& button)
    {
        // The ear is attached before the click so the click cannot arrive unheard; a failed wait
        // returns from this helper only, and the caller's next expectations then report what the
        // click did not do.
        ButtonEar ear (button);
        button.triggerClick();
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return ear.clicks > 0; }));
    }

    static juce::Array<int> groupsOn (ZolGroupButtons& buttons)
    {
        juce::Array<int> on;
        // Groups run 1 to 8 inclusive; e.g. with only button 3 on, the result is {3}.
        for (int g = 1; g <= 8; ++g)
            if (buttons.getButton (g).getToggleState())
                on.add (g);
        return on;
    }

    static juce::Array<int> groupsEnabled (ZolGroupButtons& buttons)
    {
        juce::Array<int> enabled;
        for (int g = 1; g <= 8; ++g)
            if (buttons.getButton (g).isEnabled())
                enabled.add (g);
        return enabled;
    }
};
} // namespace

TEST_F (ZolToolbarTest, GroupButtonsShowTheShownGroupAndEnableOnlyGroupsWithInstances)
{
    // Besides the editor's own instance in group 1, only group 3 has instances, so buttons 1 and 3
    // start enabled and the own instance's group is shown.
    auto& own = addProcessor (1);
    auto& second = addProcessor (3);
    auto& third = addProcessor (3);
    auto& editor = openEditor (own);
    auto& buttons = editor.getToolbar().getGroupButtons();
    auto& manager = editor.getGroupManager();
    EXPECT_EQ (groupsOn (buttons), juce::Array<int> ({1}));
    EXPECT_EQ (groupsEnabled (buttons), juce::Array<int> ({1, 3}));

    click (buttons.getButton (3));
    EXPECT_EQ (manager.getSelectedGroup(), 3);
    EXPECT_EQ (groupsOn (buttons), juce::Array<int> ({3}));

    // The shown group's button selects nothing.
    GroupChanges changes (manager);
    // The counter was attached only after the switch to 3, so its zero below covers this second
    // click and the moves after it.
    click (buttons.getButton (3));
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (groupsOn (buttons), juce::Array<int> ({3}));

    // A group that loses its last instance keeps its button on, disabled, and stays shown.
    setGroup (second, 1);
    // Moving second to group 1 and third to group 5 empties group 3, so the enabled buttons become
    // {1, 5} while the selection stays 3.
    setGroup (third, 5);
    EXPECT_EQ (groupsEnabled (buttons), juce::Array<int> ({1, 5}));
    EXPECT_EQ (groupsOn (buttons), juce::Array<int> ({3}));
    EXPECT_EQ (manager.getSelectedGroup(), 3);
    EXPECT_EQ (changes.count, 0);
}

TEST_F (ZolToolbarTest, AGroupSwitchFromElsewhereFlipsTheButtonsWithoutTheirCallingBack)
{
    auto& own = addProcessor (1);
    addProcessor (2);
    auto& editor = openEditor (own);
    auto& buttons = editor.getToolbar().getGroupButtons();
    GroupChanges changes (editor.getGroupManager());
    // Ears on the old and the new group's buttons, attached before the move, catch any callback
    // the buttons would make while following it.
    ButtonEar one (buttons.getButton (1)), two (buttons.getButton (2));

    // The selected instance moves to group 2: the manager switches, the buttons follow silently.
    setGroup (own, 2);
    EXPECT_EQ (editor.getGroupManager().getSelectedGroup(), 2);
    EXPECT_EQ (groupsOn (buttons), juce::Array<int> ({2}));
    EXPECT_EQ (one.stateChanges + two.stateChanges, 0);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (ZolToolbarTest, SizeButtonsResizeTheEditorWhichWritesItsSize)
{
    auto& editor = openEditor (addProcessor());
    auto& toolbar = editor.getToolbar();
    // Indexes 0, 3, 1, 2, 0 visit every size button and come back to the first, each click after
    // the first leaving a different size.
    for (int i : {0, 3, 1, 2, 0})
    {
        const auto size = ZolToolbar::screenSizes[i];
        click (toolbar.getSizeButton (i));
        EXPECT_EQ (editor.getWidth(), size.width) << size.text;
        EXPECT_EQ (editor.getHeight(), size.height) << size.text;
        // The editor writes its bounds to group 1's Size parameter as a rectangle string; parsing
        // it back compares width and height only, not position.
        const auto stored = juce::Rectangle<int>::fromString (
            groupParameters (1).getValue<juce::String> (ZOL::UserInterface::Size));
        EXPECT_EQ (stored.getWidth(), size.width) << size.text;
        EXPECT_EQ (stored.getHeight(), size.height) << size.text;
        EXPECT_FALSE (toolbar.getSizeButton (i).getToggleState());
    }
    EXPECT_EQ (toolbar.getSizeButton (0).getX(), toolbar.getWidth() - 160);
}

TEST_F (ZolToolbarTest, ThePreferencesButtonShowsAndHidesThePreferencesWindowAndItsGearFillsIt)
{
    auto& editor = openEditor (addProcessor());
    auto& toolbar = editor.getToolbar();
    auto& preferences = editor.getPreferencesWindow();
    EXPECT_FALSE (preferences.isVisible());
    click (toolbar.getPreferencesButton());
    EXPECT_TRUE (preferences.isVisible());
    click (toolbar.getPreferencesButton());
    EXPECT_FALSE (preferences.isVisible());

    auto& symbol = toolbar.getPreferencesSymbol();
    EXPECT_EQ (symbol.getBounds(), juce::Rectangle<int> (6, 6, 15, 15));
    bool clicksOnSymbol = true, clicksOnChildren = true;
    // Both flags start true so the expectation fails unless the call clears them; a symbol that
    // takes no clicks leaves them to the button beneath.
    symbol.getInterceptsMouseClicks (clicksOnSymbol, clicksOnChildren);
    EXPECT_FALSE (clicksOnSymbol || clicksOnChildren);
    const auto bounds = symbol.getPath().getBounds();
    EXPECT_NEAR (bounds.getWidth(), 15.0f, 0.01f);
    EXPECT_NEAR (bounds.getHeight(), 15.0f, 0.01f);
    // The hole in the middle stays open, the teeth are solid.
    EXPECT_FALSE (symbol.getPath().contains (7.5f, 7.5f));
    // In the 15 by 15 path, (7.5, 7.5) is its centre and (14.5, 7.5) lies half a pixel in from its
    // right edge, where a tooth reaches.
    EXPECT_TRUE (symbol.getPath().contains (14.5f, 7.5f));
}

TEST_F (ZolToolbarTest, WithoutABrowserTheHelpButtonShowsWhereTheDocumentationIs)
{
    auto& editor = openEditor (addProcessor());
    juce::StringArray opened;
    bool browserWorks = true;
    // The replacement opener records each address and reports whatever browserWorks holds at that
    // moment, so no browser is started.
    editor.getToolbar().setDocumentOpener (
        [&] (const juce::String& address, DesktopOpener::Outcome outcome)
        {
            opened.add (address);
            outcome (browserWorks);
        });

    click (editor.getToolbar().getHelpButton());
    EXPECT_EQ (opened, juce::StringArray (ZolToolbar::documentationAddress));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    browserWorks = false;
    click (editor.getToolbar().getHelpButton());
    juce::AlertWindow* box = nullptr;
    // The alert arrives through the message loop, so the loop is pumped until a modal AlertWindow
    // appears.
    ASSERT_TRUE (dispatchMessagesUntil (
        [&]
        {
            box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
            return box != nullptr;
        }));
    const auto message = juce::String ("Couldn't open Web Browser\n\nThe documentation can be found at :\n")
                         + ZolToolbar::documentationAddress;
    // The box keeps its text as its description, after its (empty) title.
    EXPECT_EQ (box->getName(), juce::String());
    EXPECT_EQ (box->getDescription(), ". " + message);
    box->exitModalState (0);
    ASSERT_TRUE (
        dispatchMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}
