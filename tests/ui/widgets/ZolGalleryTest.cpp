/*
 * Tests ZolGallery against a fake model whose element ids are 10 × (index + 1), so id 40 is index
 * 3. The height alone picks the layout: 30 gives 0, 68 gives 1, and every other height gives 2,
 * the only layout with a list box. The model records every selectionChanged index in told. The
 * tests require one entry per real change, and none for a choice of the element already shown or
 * for rebuilding the list. GalleryAt sizes and updates a gallery, then clears the record so setup
 * calls don't count.
 */
#include "AssertionCatcher.h"
#include "ui/widgets/ZolGallery.h"

#include <gtest/gtest.h>

namespace
{
/** Elements with identifiers 10, 20, 30, ...; records what the gallery asks and tells. */
struct FakeModel : ZolGalleryModel
{
    explicit FakeModel (int n = 5, bool icons = false) : count (n), showsIcons (icons) {}

    int getNumElements() override { return count; }
    int getElementID (int index) override { return 10 * (checked (index) + 1); }
    juce::String getElementName (int index) override { return "element " + juce::String (checked (index)); }
    juce::String getElementDescription (int index) override
    {
        return "about " + juce::String (checked (index));
    }
    void selectionChanged (int index) override { told.add (checked (index)); }
    bool galleryShouldDisplayIcons() override { return showsIcons; }
    juce::Image getIcon (int index) override
    {
        checked (index);
        ++iconsFetched;
        // Each icon is a blank 36×36 image, and each fetch is counted so the tests can see when
        // icons are fetched again.
        return juce::Image (juce::Image::ARGB, 36, 36, true);
    }

    // A request outside 0..count-1 is reported as a test failure. The index is still returned so
    // the test can go on.
    int checked (int index)
    {
        if (index < 0 || index >= count)
            ADD_FAILURE() << "asked for element " << index << " of " << count;
        return index;
    }

    int count;
    bool showsIcons;
    juce::Array<int> told;
    int iconsFetched = 0;
};

struct GalleryAt
{
    GalleryAt (FakeModel& model, int height) : gallery (model)
    {
        gallery.setSize (230, height);
        gallery.updateGallery();
        // The first update may tell the model of its starting element, so that record is dropped
        // here.
        model.told.clear();
    }
    ZolGallery gallery;
};
} // namespace

TEST (ZolGallery, TheHeightAloneChoosesTheLayoutAndOnlyTheTallLayoutHasAList)
{
    FakeModel model;
    // 29 and 31 both give layout 2, so layouts 0 and 1 belong to exactly 30 and 68.
    for (auto [height, layout] : {std::pair{30, 0}, {68, 1}, {29, 2}, {31, 2}, {67, 2}, {69, 2}, {120, 2}})
    {
        ZolGallery gallery (model);
        gallery.setSize (200, height);
        EXPECT_EQ (gallery.getLayout(), layout) << height;
        EXPECT_EQ (gallery.getListBox() != nullptr, layout == 2) << height;
    }

    // A gallery that shrinks to 68 loses its list; one that grows again gets a new one on its element.
    GalleryAt at (model, 200);
    // Id 40 is index 3.
    at.gallery.select (40);
    model.told.clear();
    at.gallery.setSize (230, 68);
    EXPECT_EQ (at.gallery.getListBox(), nullptr);
    at.gallery.setSize (230, 168);
    ASSERT_NE (at.gallery.getListBox(), nullptr);
    EXPECT_EQ (at.gallery.getListBox()->getSelectedRow(), 3);
    // The list spans 230 - 8 in width. It starts at y = 68 and stops 4 px above the bottom: 168 -
    // 68 - 4 = 96.
    EXPECT_EQ (at.gallery.getListBox()->getBounds(), juce::Rectangle<int> (4, 68, 222, 96));
    // Building the new list on the current element tells the model nothing.
    EXPECT_TRUE (model.told.isEmpty());
}

TEST (ZolGallery, ArrowsWrapAtBothEndsAndTellTheModelOncePerStep)
{
    for (int height : {30, 200})
    {
        FakeModel model;
        GalleryAt at (model, height);
        auto& g = at.gallery;
        // With 5 elements, previous from 0 wraps to 4 and next from 4 wraps to 0, so three steps
        // record {4, 0, 1}.
        g.buttonClicked (&g.getPreviousArrow());
        EXPECT_EQ (g.getCurrentIndex(), 4);
        g.buttonClicked (&g.getNextArrow());
        EXPECT_EQ (g.getCurrentIndex(), 0);
        g.buttonClicked (&g.getNextArrow());
        EXPECT_EQ (model.told, juce::Array<int> ({4, 0, 1})) << height;
        if (auto* list = g.getListBox())
            EXPECT_EQ (list->getSelectedRow(), 1);
    }
}

TEST (ZolGallery, AListRowOrAMenuItemTellsTheModelOnceAndADismissedMenuNothing)
{
    FakeModel model;
    GalleryAt at (model, 200);
    at.gallery.getListBox()->selectRow (2);
    EXPECT_EQ (at.gallery.getCurrentIndex(), 2);
    EXPECT_EQ (model.told, juce::Array<int> ({2}));

    model.told.clear();
    // Menu item ids start at 1 for index 0. Item 0 is a dismissed menu, item 3 is index 2 (already
    // shown), and item 5 is index 4.
    at.gallery.menuItemChosen (0);
    at.gallery.menuItemChosen (3); // the element already shown
    EXPECT_TRUE (model.told.isEmpty());
    at.gallery.menuItemChosen (5);
    EXPECT_EQ (at.gallery.getCurrentIndex(), 4);
    EXPECT_EQ (at.gallery.getListBox()->getSelectedRow(), 4);
    EXPECT_EQ (model.told, juce::Array<int> ({4}));
}

TEST (ZolGallery, SelectByIdentifierTellsTheModelOnlyWhenItHadToMoveTheListOrFellBackToTheFirst)
{
    struct Case
    {
        int height, startIndex, id, expectedIndex;
        juce::Array<int> told;
    };
    // Id 30 is the current index 2 and tells nothing. Id 50 moves to index 4 but tells the model
    // only when a list had to move, at height 200. The unknown id 99 falls back to index 0 and
    // tells the model in every layout, unless index 0 was already current.
    for (const auto& c :
         {Case{30, 2, 30, 2, {}}, Case{30, 2, 50, 4, {}}, Case{68, 2, 50, 4, {}}, Case{200, 2, 50, 4, {4}},
          Case{30, 2, 99, 0, {0}}, Case{200, 2, 99, 0, {0}}, Case{30, 0, 99, 0, {}}})
    {
        FakeModel model;
        GalleryAt at (model, c.height);
        // Menu ids are 1-based, hence the + 1.
        at.gallery.menuItemChosen (c.startIndex + 1);
        model.told.clear();
        at.gallery.select (c.id);
        EXPECT_EQ (at.gallery.getCurrentIndex(), c.expectedIndex) << c.height << " " << c.id;
        EXPECT_EQ (model.told, c.told) << c.height << " " << c.id;
    }
}

TEST (ZolGallery, AShrunkListGoesBackToTheFirstElementAndIconsAreFetchedOnlyWhenTheirNumberChanges)
{
    for (int height : {30, 200})
    {
        FakeModel model (5, true);
        GalleryAt at (model, height);
        // The first update fetches one icon per element.
        EXPECT_EQ (model.iconsFetched, 5);
        at.gallery.menuItemChosen (4);
        model.told.clear();

        // Updating again with the same element count fetches no icons.
        at.gallery.updateGallery();
        EXPECT_EQ (model.iconsFetched, 5);

        // After the shrink to 3, the current index 3 no longer exists. The gallery goes back to 0,
        // tells the model once, and fetches the 3 new icons, so the total reaches 8.
        model.count = 3;
        at.gallery.updateGallery();
        EXPECT_EQ (at.gallery.getCurrentIndex(), 0) << height;
        EXPECT_EQ (model.told, juce::Array<int> ({0})) << height;
        EXPECT_EQ (model.iconsFetched, 8);
        if (auto* list = at.gallery.getListBox())
            EXPECT_EQ (list->getSelectedRow(), 0);
    }
}

TEST (ZolGallery, AnEmptyModelIsNeverAskedForAnElement)
{
    // With no elements, any request for an index would fail inside checked. Every entry point is
    // run in every layout to show that none asks for one.
    FakeModel model (0, true);
    for (int height : {30, 68, 200})
    {
        ZolGallery gallery (model);
        gallery.setSize (230, height);
        gallery.updateGallery();
        gallery.buttonClicked (&gallery.getPreviousArrow());
        gallery.buttonClicked (&gallery.getNextArrow());
        gallery.select (10);
        gallery.menuItemChosen (1);
        gallery.createComponentSnapshot (gallery.getLocalBounds());
        EXPECT_EQ (gallery.getCurrentIndex(), 0);
    }
    EXPECT_TRUE (model.told.isEmpty());
}
