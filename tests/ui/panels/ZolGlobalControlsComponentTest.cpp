/*
 * Checks the layout of the group controls column, which stacks the room set-up panel, the
 * microphone panel and the mixer from top to bottom. The layout is tested both through the static
 * layoutFor and inside an open editor at four window sizes.
 */
#include "EditorFixture.h"
#include "ui/panels/ZolGlobalControlsComponent.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;

struct ColumnCase
{
    // Column height and the bottom edges of the room panel and microphone panel. At 776 the column
    // splits 340 + 144 + 292. At 775 the room panel would drop below 340, so the microphone panel
    // shrinks to 106 and the room panel takes 377.
    int height, roomBottom, microphoneBottom;
};

// The mixer keeps its 292 pixels at the bottom; the microphone panel is 144 high only while the room
// panel keeps 340 above it.
constexpr ColumnCase columnCases[] = {
    {618, 220, 326}, {718, 320, 426}, {818, 382, 526}, {918, 482, 626}, {776, 340, 484}, {775, 377, 483},
};
} // namespace

TEST (ZolGlobalControlsLayout, StacksRoomMicrophoneAndMixerPanels)
{
    for (const auto& c : columnCases)
    {
        SCOPED_TRACE (c.height);
        const auto layout = ZolGlobalControlsComponent::layoutFor (240, c.height);
        EXPECT_EQ (layout.roomSetup, Rect (0, 0, 240, c.roomBottom));
        EXPECT_EQ (layout.microphoneSetup, Rect (0, c.roomBottom, 240, c.microphoneBottom - c.roomBottom));
        EXPECT_EQ (layout.mixer, Rect (0, c.microphoneBottom, 240, 292));
        EXPECT_EQ (c.microphoneBottom + 292, c.height);
    }
}

using ZolGlobalControlsComponentTest = EditorFixture;

TEST_F (ZolGlobalControlsComponentTest, TheEditorsFourSizesGiveTheRoomListRoomAsTheColumnGrows)
{
    auto& editor = openEditor (addProcessor());
    auto& column = editor.getGroupControls();
    struct Case
    {
        int width, height, roomBottom, roomGallery;
    };
    for (const auto& c : {Case{1200, 700, 220, 68}, Case{1350, 800, 320, 168}, Case{1500, 900, 382, 230},
                          Case{1600, 1000, 482, 330}})
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        editor.setSize (c.width, c.height);
        // The column sits 20 pixels in from the right edge and 82 down from the top, 240 wide.
        ASSERT_EQ (column.getBounds(), Rect (c.width - 260, 82, 240, c.height - 82));
        EXPECT_EQ (column.getRoomSetup().getBounds(), Rect (0, 0, 240, c.roomBottom));
        // In every case the room chooser is 152 pixels shorter than the room panel, for example
        // 220 - 152 = 68.
        EXPECT_EQ (column.getRoomSetup().getRoomChooser().getHeight(), c.roomGallery);
        EXPECT_EQ (column.getMixer().getBounds(), Rect (0, c.height - 82 - 292, 240, 292));

        // The microphone panel is found as the column's second child, so this depends on the order
        // in which children are added.
        auto* microphonePanel = column.getChildComponent (1);
        EXPECT_EQ (microphonePanel->getBounds(),
                   Rect (0, c.roomBottom, 240, column.getMixer().getY() - c.roomBottom));
    }
}
