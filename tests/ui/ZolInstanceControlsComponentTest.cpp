/*
 * Tests the instance-controls container at the bottom of the editor and the strip of modules it
 * holds. The container builds a new strip for each newly selected instance, deleting the old one,
 * and builds nothing when the same instance is selected again. It insets the strip, and the
 * strip's viewport centres the 676 pixel wide modules when there is room and scrolls them
 * horizontally when there is not. The remaining tests pin the header and modules to fixed pixel
 * bounds and child order, so a layout change shows up here as exact numbers.
 */
#include "EditorFixture.h"
#include "ui/ZolInstanceControlsComponent.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;
using ZolInstanceControlsComponentTest = EditorFixture;
} // namespace

TEST_F (ZolInstanceControlsComponentTest, TheStripIsRebuiltForEveryNewSelectionAndOnlyThen)
{
    auto& own = addProcessor();
    auto& other = addProcessor (3);
    // The name is set before the editor opens, so a strip built later can only show it by reading
    // the values when it is built.
    other.getInstanceParameters().setValue (ZOL::PluginInstance::Name, "Celli", juce::sendNotification);
    auto& editor = openEditor (own);
    auto& container = editor.getInstanceControls();

    auto* first = container.getControls();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (&first->getPluginInstance(), &instanceOf (own));
    EXPECT_EQ (first->getParentComponent(), &container);
    EXPECT_EQ (container.getNumChildComponents(), 1);

    // A SafePointer turns null when its component is deleted, which is how the test sees that the
    // old strip was destroyed.
    const juce::Component::SafePointer<juce::Component> firstStrip (&first->getModules());
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    auto* second = container.getControls();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (firstStrip.getComponent(), nullptr) << "the old strip is gone";
    EXPECT_EQ (&second->getPluginInstance(), &instanceOf (other));
    EXPECT_EQ (second->getModules().getHeader().getNameLabel().getText(), "Celli")
        << "shows the new instance's values at once";
    EXPECT_EQ (container.getNumChildComponents(), 1);
    // The strip sits 5 pixels in from the left, top and right and 10 from the bottom: a 780 by 258
    // container gives a 770 by 243 strip at (5,5).
    EXPECT_EQ (second->getBounds(), Rect (5, 5, container.getWidth() - 10, container.getHeight() - 15));
    EXPECT_EQ (&second->getLookAndFeel(), &editor.getLookAndFeel());

    const juce::Component::SafePointer<juce::Component> secondStrip (&second->getModules());
    // Selecting the instance already shown must keep the same modules component.
    editor.getSelection()->setSelectedInstance (&instanceOf (other));
    EXPECT_EQ (secondStrip.getComponent(), &second->getModules()) << "the same selection builds nothing";

    // The selected instance leaves: back to the editor's own one.
    removeProcessor (other);
    // Removing the selected instance rebuilds the strip for the editor's own instance rather than
    // leaving none.
    ASSERT_NE (container.getControls(), nullptr);
    EXPECT_EQ (&container.getControls()->getPluginInstance(), &instanceOf (own));
}

TEST_F (ZolInstanceControlsComponentTest, TheStripIsCentredWhenThereIsRoomAndScrollsWhenThereIsNot)
{
    auto& editor = openEditor (addProcessor());
    auto& container = editor.getInstanceControls();
    struct Case
    {
        int editorWidth, containerWidth;
        Rect viewport;
    };
    // The container is the editor's width less 570 and 258 high. Inside a strip 10 narrower, a 676
    // wide viewport is centred: for 1350 it is (780-10-676)/2 = 47, for 1600 it is (1030-10-676)/2
    // = 172. For 1000 only 420 fits, so the viewport is 420 wide and scrolls.
    for (const auto& c : {Case{1000, 430, {0, 0, 420, 243}}, Case{1350, 780, {47, 0, 676, 243}},
                          Case{1600, 1030, {172, 0, 676, 243}}})
    {
        editor.setSize (c.editorWidth, 800);
        auto& controls = *container.getControls();
        // The container sits at x 310, on the editor's bottom edge: 800 - 258 = 542.
        EXPECT_EQ (container.getBounds(), Rect (310, 800 - 258, c.containerWidth, 258)) << c.editorWidth;
        auto& viewport = controls.getViewport();
        EXPECT_EQ (viewport.getBounds(), c.viewport) << c.editorWidth;
        // The modules stay 676 by 233 whatever the width; 233 is the 243 high viewport less the 10
        // pixel scroll bar.
        EXPECT_EQ (controls.getModules().getBounds(), Rect (0, 0, 676, 233));
        EXPECT_FALSE (viewport.getVerticalScrollBar().isVisible()) << c.editorWidth;
        // The horizontal bar shows exactly when the viewport is narrower than the 676 pixel
        // modules, which is only the 1000 case.
        EXPECT_EQ (viewport.getHorizontalScrollBar().isVisible(), c.viewport.getWidth() < 676)
            << c.editorWidth;
        EXPECT_EQ (viewport.getScrollBarThickness(), 10);
    }
}

TEST_F (ZolInstanceControlsComponentTest, TheModulesStandSideBySideUnderTheHeader)
{
    auto& editor = openEditor (addProcessor());
    auto& strip = editor.getInstanceControls().getControls()->getModules();
    struct Case
    {
        int width, height;
        Rect header, inputOffset, soundSources, directSignal, earlyReflections, output;
    };
    // The five modules are 146, 220, 114, 100 and 96 wide, side by side from x 0, ending at 676;
    // the header is 30 high and the modules take the rest, 233 - 30 = 203 and 180 - 30 = 150. At
    // width 800 the modules still end at 676.
    for (const auto& c : {Case{676,
                               233,
                               {0, 0, 676, 30},
                               {0, 30, 146, 203},
                               {146, 30, 220, 203},
                               {366, 30, 114, 203},
                               {480, 30, 100, 203},
                               {580, 30, 96, 203}},
                          // Another width stretches only the header; another height only the modules.
                          Case{800,
                               180,
                               {0, 0, 800, 30},
                               {0, 30, 146, 150},
                               {146, 30, 220, 150},
                               {366, 30, 114, 150},
                               {480, 30, 100, 150},
                               {580, 30, 96, 150}}})
    {
        strip.setSize (c.width, c.height);
        EXPECT_EQ (strip.getHeader().getBounds(), c.header);
        EXPECT_EQ (strip.getInputOffset().getBounds(), c.inputOffset);
        EXPECT_EQ (strip.getSoundSourceSetup().getBounds(), c.soundSources);
        EXPECT_EQ (strip.getDirectSignal().getBounds(), c.directSignal);
        EXPECT_EQ (strip.getEarlyReflections().getBounds(), c.earlyReflections);
        EXPECT_EQ (strip.getOutput().getBounds(), c.output);
    }

    // The header first, the output module last.
    const juce::Array<juce::Component*> order{&strip.getHeader(),           &strip.getInputOffset(),
                                              &strip.getSoundSourceSetup(), &strip.getDirectSignal(),
                                              &strip.getEarlyReflections(), &strip.getOutput()};
    // Child order is checked as well as bounds, with the header at index 0 and the input offset at
    // index 1.
    EXPECT_EQ (strip.getChildren(), order);
    EXPECT_EQ (strip.getChildComponent (0), &strip.getHeader());
    EXPECT_EQ (strip.getChildComponent (1), &strip.getInputOffset());
}

TEST_F (ZolInstanceControlsComponentTest, TheHeaderAndTheInputOffsetModuleTakeTheirPlaces)
{
    auto& editor = openEditor (addProcessor());
    auto& strip = editor.getInstanceControls().getControls()->getModules();
    auto& header = strip.getHeader();
    // Header controls at fixed positions; the colour button at x 25 overlaps the 29 wide on/off
    // button by 4 pixels, and the swatch lies inside the on/off button's area.
    EXPECT_EQ (header.getOnOffButton().getBounds(), Rect (0, 1, 29, 29));
    EXPECT_EQ (header.getColourButton().getBounds(), Rect (25, 1, 29, 29));
    EXPECT_EQ (header.getColourSwatch().getBounds(), Rect (5, 5, 17, 17));
    EXPECT_EQ (header.getNameLabel().getBounds(), Rect (84, 5, 160, 20));
    EXPECT_EQ (header.getSoloButton().getBounds(), Rect (244, 1, 29, 29));
    EXPECT_EQ (header.getMuteButton().getBounds(), Rect (269, 1, 29, 29));
    EXPECT_EQ (header.getPresetLabel().getBounds(), Rect (346, 5, 200, 20));
    EXPECT_EQ (header.getPresetMenuButton().getBounds(), Rect (546, 1, 29, 29));
    EXPECT_EQ (header.getSaveButton().getBounds(), Rect (571, 1, 70, 29));

    auto& module = strip.getInputOffset();
    EXPECT_EQ (module.getOnOffButton().getBounds(), Rect (0, 0, 29, 29));
    // The input offset's gain and delay faders are as wide as the module, 146, and the two small
    // switches share the row at y 180.
    EXPECT_EQ (module.getGainFader().getBounds(), Rect (0, 54, 146, 44));
    EXPECT_EQ (module.getDelayFader().getBounds(), Rect (0, 126, 146, 44));
    EXPECT_EQ (module.getPrelistenSwitch().getBounds(), Rect (3, 180, 16, 16));
    EXPECT_EQ (module.getAutoDetectButton().getBounds(), Rect (67, 180, 16, 16));
}
