/*
 * Tests the main editor, ZolUserInterface, first through its static pieces and then as live
 * editors from EditorFixture. sizeToRestore, the bounds constrainer and layoutFor are checked as
 * pure functions against tables of inputs and results; the editor tests then check that opened
 * editors take those sizes and place their children at the layout's rectangles. In these tests the
 * stored size lives in group 1's Size parameter, read and written through the global processor.
 * lowestInkRow renders a label onto a taller image so ink the label would cut off can still be
 * measured.
 */
#include "AssertionCatcher.h"
#include "EditorFixture.h"
#include "ui/list/ZolInstanceListHeaderComponent.h"
#include "ui/panels/ZolModulesComponent.h"
#include "ui/presets/ZolPresetComponent.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

// Looks only at direct children and returns the first whose component name matches, or null when
// none does.
juce::Component* child (juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return c;
    return nullptr;
}

juce::String storedSize()
{
    return ZolGlobalProcessor::getInstance()->getGroup (1)->getParameters().getValue<juce::String> (
        ZOL::UserInterface::Size);
}

/** The lowest row of the label holding ink of the text, drawn onto an image reaching below the label
    with nothing cut at its bounds: a row at or past the label's height is a row the editor cuts off. */
int lowestInkRow (juce::Label& label, const juce::String& text)
{
    // roomBelow adds 12 rows under the label for a cut-off descender to land in; visible skips
    // pixels with alpha at or below 0x30, so faint antialiasing does not count as ink.
    constexpr int roomBelow = 12;
    constexpr juce::uint8 visible = 0x30;
    label.setText (text, juce::dontSendNotification);
    // withTrimmedBottom with a negative amount grows the area downward; the false leaves child
    // components out of the image.
    const auto image =
        label.createComponentSnapshot (label.getLocalBounds().withTrimmedBottom (-roomBelow), false);
    // Rows are scanned from the last upward and the first row with any ink is returned; e.g. a
    // 20-pixel label gives a 32-row image, and ink at row 22 lies below the label's bottom. A
    // blank image gives -1.
    for (int y = image.getHeight(); --y >= 0;)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > visible)
                return y;
    return -1;
}

void storeSize (const juce::String& text)
{
    ZolGlobalProcessor::getInstance()->getGroup (1)->getParameters().setValue (ZOL::UserInterface::Size, text,
                                                                               juce::sendNotification);
}
} // namespace

TEST (ZolUserInterfaceSize, RestoresTheStoredSizeWithinTheCornerSizes)
{
    struct Case
    {
        const char* stored;
        int width, height;
    };
    // In-range sizes come back with the position dropped (10 20 1200 700 gives 1200 by 700);
    // larger ones clamp to 1600 by 1000, negative sides rise to their minimum, and commas, empty
    // or non-numeric text fall back to 1350 by 800. A zero side gives 1350 by 800 after 0 0 but
    // 1000 by 700 in -1 -1 0 0; numbers past int, 1e300 and nan clamp, and 1600.9 is cut to 1600.
    for (const auto& c :
         {Case{"-1 -1 1350 800", 1350, 800}, Case{"0 0 0 800", 1350, 800}, Case{"0 0 1200 0", 1350, 800},
          Case{"10 20 1200 700", 1200, 700}, Case{"0 0 2000 1200", 1600, 1000},
          Case{"0, 0, 1200, 700", 1350, 800}, Case{"", 1350, 800}, Case{"abc", 1350, 800},
          Case{"-1 -1 0 0", 1000, 700}, Case{"-1 -1 1100 -20", 1100, 700}, Case{"0 0 -5 800", 1000, 800},
          Case{"-1 -1 1234 987", 1234, 987},
          // Damaged projects: sizes no window can have, numbers beyond int and no numbers at all.
          Case{"-1 -1 23400 23400", 1600, 1000}, Case{"-1 -1 2147483647 2147483647", 1600, 1000},
          Case{"-1 -1 99999999999999999999 -99999999999999999999", 1600, 700},
          Case{"-1 -1 1e300 nan", 1600, 700}, Case{"-1 -1 1600.9 1000.9", 1600, 1000}})
    {
        const auto size = ZolUserInterface::sizeToRestore (c.stored);
        EXPECT_EQ (size.getWidth(), c.width) << '"' << c.stored << '"';
        EXPECT_EQ (size.getHeight(), c.height) << '"' << c.stored << '"';
    }
}

TEST (ZolUserInterfaceSize, CornerDragsSnapToFiftyPixelStepsWithinTheLayoutsRange)
{
    struct Case
    {
        int width, height, snappedWidth, snappedHeight;
    };
    ZolUserInterface::ZolUserInterfaceBoundsConstrainer constrainer;
    // Each size is rounded down to a multiple of 50 and held within 1000 by 700 to 1600 by 1000:
    // 1234 by 987 gives 1200 by 950, 1249 by 749 gives 1200 by 700, and 900 by 650 or -40 by 0
    // rise to 1000 by 700.
    for (const auto& c : {Case{1234, 987, 1200, 950}, Case{900, 650, 1000, 700}, Case{1700, 1100, 1600, 1000},
                          Case{1249, 749, 1200, 700}, Case{1600, 1000, 1600, 1000}, Case{-40, 0, 1000, 700}})
    {
        Rect bounds (30, 40, c.width, c.height);
        // The flags mark a drag of the bottom and right edges only, as the resize corner makes, so
        // the top-left at 30, 40 must stay put.
        constrainer.checkBounds (bounds, {}, {}, false, false, true, true);
        EXPECT_EQ (bounds, Rect (30, 40, c.snappedWidth, c.snappedHeight)) << c.width << " x " << c.height;
    }
}

TEST (ZolUserInterfaceLayout, PlacesEveryPartForTheWindowSize)
{
    struct Case
    {
        int width, height;
        Rect groupControls, instanceControls, stageFrame, stagePanel, resizeCorner, preferences;
    };
    // At 1000 by 700 the group controls take the right 240 pixels inside a 20-pixel margin (x 740
    // = 1000 - 20 - 240), the stage frame spans x 310 to 740 above the 258-pixel instance
    // controls, the panel is the frame inset by 5, and the preferences sit centred at ((1000 -
    // 600) / 2, (700 - 310) / 2) = (200, 195).
    for (const auto& c : {Case{1000,
                               700,
                               {740, 82, 240, 618},
                               {310, 442, 430, 258},
                               {310, 82, 430, 360},
                               {315, 87, 420, 350},
                               {990, 690, 10, 10},
                               {200, 195, 600, 310}},
                          Case{1350,
                               800,
                               {1090, 82, 240, 718},
                               {310, 542, 780, 258},
                               {310, 82, 780, 460},
                               {315, 87, 770, 450},
                               {1340, 790, 10, 10},
                               {375, 245, 600, 310}},
                          Case{1600,
                               1000,
                               {1340, 82, 240, 918},
                               {310, 742, 1030, 258},
                               {310, 82, 1030, 660},
                               {315, 87, 1020, 650},
                               {1590, 990, 10, 10},
                               {500, 345, 600, 310}},
                          // Smaller than any size the window takes: nothing gets a negative size.
                          Case{575,
                               345,
                               {315, 82, 240, 263},
                               {310, 87, 5, 258},
                               {310, 82, 5, 5},
                               {315, 87, 0, 0},
                               {565, 335, 10, 10},
                               {-13, 17, 600, 310}}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto layout = ZolUserInterface::layoutFor (c.width, c.height);
        EXPECT_EQ (layout.toolbar, Rect (20, 56, c.width - 40, 26));
        EXPECT_EQ (layout.listColumn, Rect (20, 82, 290, c.height - 82));
        EXPECT_EQ (layout.groupControls, c.groupControls);
        EXPECT_EQ (layout.instanceControls, c.instanceControls);
        EXPECT_EQ (layout.stageFrame, c.stageFrame);
        EXPECT_EQ (layout.stagePanel, c.stagePanel);
        EXPECT_EQ (layout.resizeCorner, c.resizeCorner);
        EXPECT_EQ (layout.preferences, c.preferences);
    }
}

using ZolUserInterfaceTest = EditorFixture;

TEST_F (ZolUserInterfaceTest, OpensAtTheStoredSizeLaysOutItsPartsAndWritesItsBoundsOnEveryResize)
{
    // A fresh editor opens at 1350 by 800 and stores that size, with position 0 0, in group 1 at
    // once.
    auto& editor = openEditor (addProcessor());
    EXPECT_EQ (editor.getName(), "ZolUserInterface");
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 1350, 800));
    EXPECT_EQ (storedSize(), "0 0 1350 800");

    editor.setSize (1000, 700);
    EXPECT_EQ (storedSize(), "0 0 1000 700");
    const auto layout = ZolUserInterface::layoutFor (1000, 700);
    // Each named child must sit exactly at the layout's rectangle for the new size; the stage
    // frame is checked through the editor's own getter.
    const std::pair<const char*, Rect> panels[] = {{"ZolToolbar", layout.toolbar},
                                                   {"ZolListComponent", layout.listColumn},
                                                   {"ZolGlobalControlsComponent", layout.groupControls},
                                                   {"ZolInstanceControlsComponent", layout.instanceControls},
                                                   {"StageComponent", layout.stagePanel},
                                                   {"ZolPreferences", layout.preferences}};
    for (const auto& [name, bounds] : panels)
    {
        auto* panel = child (editor, name);
        ASSERT_NE (panel, nullptr) << name;
        EXPECT_EQ (panel->getBounds(), bounds) << name;
    }
    EXPECT_EQ (editor.getStageFrame(), layout.stageFrame);
    EXPECT_FALSE (editor.getPreferencesWindow().isVisible());
    // As the last child the preferences window is frontmost in z-order, so it draws over every
    // other panel.
    EXPECT_EQ (editor.getChildren().getLast(), &editor.getPreferencesWindow())
        << "lies above every other panel";

    // The resize corner's drag goes through the constrainer.
    editor.getResizeConstrainer().setBoundsForComponent (&editor, {0, 0, 1234, 987}, false, false, true,
                                                         true);
    // 1234 by 987 snaps to 1200 by 950 as in the constrainer test, and the new size is stored at
    // once.
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 1200, 950));
    EXPECT_EQ (storedSize(), "0 0 1200 950");
}

// Hosts resize through the editor's constrainer: the wrappers read its limits (the VST3's) or constrain
// through it (the LV2's and the Standalone's).
TEST_F (ZolUserInterfaceTest, HostsMayResizeWithinTheLayoutsSizes)
{
    auto& editor = openEditor (addProcessor());
    using Constrainer = ZolUserInterface::ZolUserInterfaceBoundsConstrainer;
    EXPECT_TRUE (editor.isResizable());
    ASSERT_EQ (editor.getConstrainer(), &editor.getResizeConstrainer());
    const auto* limits = editor.getConstrainer();
    EXPECT_EQ (Rect (0, 0, limits->getMinimumWidth(), limits->getMinimumHeight()),
               Rect (0, 0, Constrainer::minimumWidth, Constrainer::minimumHeight));
    EXPECT_EQ (Rect (0, 0, limits->getMaximumWidth(), limits->getMaximumHeight()),
               Rect (0, 0, Constrainer::maximumWidth, Constrainer::maximumHeight));

    editor.setBoundsConstrained ({0, 0, 2000, 400});
    // 2000 by 400 is clamped on each side independently: width down to the maximum, height up to
    // the minimum.
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, Constrainer::maximumWidth, Constrainer::minimumHeight));
}

TEST_F (ZolUserInterfaceTest, RestoresOnlyTheSizeOfGroupOnesStoredBounds)
{
    auto& processor = addProcessor();
    storeSize ("10 20 1200 700");
    auto& editor = openEditor (processor);
    EXPECT_EQ (editor.getBounds(), Rect (0, 0, 1200, 700));
    EXPECT_EQ (storedSize(), "0 0 1200 700");

    storeSize ("-1 -1 0 0");
    EXPECT_EQ (openEditor (processor).getBounds(), Rect (0, 0, 1000, 700)) << "never a window of no size";
}

// A damaged project's size of 23400 x 23400 (or int's largest) opened a window whose image size
// overflowed in the windowing code. The editor opens on the desktop, as in a host, at its largest size.
TEST_F (ZolUserInterfaceTest, OpensOnTheDesktopAtItsLargestSizeWhateverSizeIsStored)
{
    auto& processor = addProcessor();
    for (const char* stored : {"-1 -1 23400 23400", "-1 -1 2147483647 2147483647"})
    {
        storeSize (stored);
        auto& editor = openEditor (processor);
        EXPECT_EQ (editor.getBounds(), Rect (0, 0, 1600, 1000)) << stored;
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor.setVisible (true);
        ASSERT_TRUE (
            dispatchMessagesUntil ([&] { return editor.isShowing() && editor.getPeer() != nullptr; }))
            << stored;
        editor.getPeer()->performAnyPendingRepaintsNow();
        EXPECT_EQ (editor.getPeer()->getBounds().getWidth(), 1600) << stored;
        // The two fromFirstOccurrenceOf calls drop the first two fields, the position, so only
        // width and height are compared.
        EXPECT_EQ (
            storedSize().fromFirstOccurrenceOf (" ", false, false).fromFirstOccurrenceOf (" ", false, false),
            "1600 1000")
            << stored;
        // Removes this round's editor from the fixture's list before the next stored size is
        // tried.
        editors.pop_back();
    }
}

TEST_F (ZolUserInterfaceTest, AnEditorOfAnInstanceInGroupThreeShowsGroupThreeAndKeepsItsSizeInGroupOne)
{
    addProcessor (1);
    auto& editor = openEditor (addProcessor (3));
    EXPECT_EQ (editor.getGroupManager().getSelectedGroup(), 3);
    editor.setSize (1100, 750);
    EXPECT_EQ (storedSize(), "0 0 1100 750");
    // Group 3's own Size stays at its default while the resize writes to group 1.
    EXPECT_EQ (groupParameters (3).getValue<juce::String> (ZOL::UserInterface::Size),
               ZOL::UserInterface::Size.defaultValue.toString());
    // processors[1] is the group-3 instance, and the stage shows only it, not the group-1
    // instance.
    EXPECT_EQ (editor.getStagePanel().getShownInstances(),
               juce::Array<PluginInstance*> ({&instanceOf (*processors[1])}));
}

TEST_F (ZolUserInterfaceTest, ClosingTheEditorClosesAnOpenMenuFirstAndLeavesNoLookAndFeelBehind)
{
    auto& processor = addProcessor();
    auto& first = openEditor (processor);
    auto& second = openEditor (processor);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second.getLookAndFeel())
        << "the last editor's look is the process default";

    int menuResult = -1;
    juce::PopupMenu menu;
    menu.addItem (1, "one");
    // The menu is shown asynchronously against the second editor and the loop is pumped until it
    // is modal, so it is open when that editor closes.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&second),
                        [&menuResult] (int result) { menuResult = result; });
    ASSERT_TRUE (
        dispatchMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent (0) != nullptr; }));

    // A look and feel that died while still installed would trip JUCE's assertion here.
    editors.pop_back();
    // Closing the editor dismissed the menu at once; its callback later gets 0, the result of a
    // menu closed without a choice.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent (0), nullptr);
    EXPECT_TRUE (dispatchMessagesUntil ([&] { return menuResult == 0; }));
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), &first.getLookAndFeel());
    editors.clear();
}

TEST_F (ZolUserInterfaceTest, NamesWithDescendersFitInsideTheirLabels)
{
    auto& editor = openEditor (addProcessor());
    auto* row = editor.getListColumn().getList().getRowComponent (0);
    auto* strip = editor.getInstanceControls().getControls();
    ASSERT_NE (row, nullptr);
    ASSERT_NE (strip, nullptr);
    auto& header = strip->getModules().getHeader();
    ZolPresetComponent details;
    details.setSize (241, 256);
    const std::pair<const char*, juce::Label*> labels[] = {
        {"list row", &row->getNameLabel()},
        {"header name", &header.getNameLabel()},
        {"header preset", &header.getPresetLabel()},
        {"preset instrument", &details.getInstrumentLabel()},
        {"preset library", &details.getLibraryLabel()},
        {"preset microphone position", &details.getMicrophonePositionLabel()}};
    for (const auto& [where, label] : labels)
        for (const auto& [plain, descending] : {std::pair ("Timani", "Timpani"), std::pair ("Hara", "Harp")})
        {
            SCOPED_TRACE (juce::String (where) + ": " + descending);
            const int baseline = lowestInkRow (*label, plain), bottom = lowestInkRow (*label, descending);
            ASSERT_GE (baseline, 0) << "draws the name";
            // The descender must reach at least two rows below the plain text's lowest ink yet end
            // inside the label.
            EXPECT_GE (bottom, baseline + 2) << "draws the descender";
            EXPECT_LT (bottom, label->getHeight()) << "the label cuts the descender off";
        }
}
