/*
 * Keeps a single index into a model's list and keeps the arrows, the pop-up menu and, in the tall
 * layout, a list box in step with it. The gallery is also the list box's model. Moves made by the
 * user go through show(), which wraps the index, moves the list box and tells the model. select()
 * and showFirstElement() handle moves that come from outside. The list box reports its row back
 * through selectedRowsChanged, so each path first checks whether the row already matches, and
 * updatingList mutes those reports while the list is refreshed. resized() picks the layout from
 * the height and creates or drops the list box to match.
 */
#include "ui/widgets/ZolGallery.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/widgets/PressCutShort.h"

namespace
{
// Heights 30 and 68 choose the compact and description layouts in resized(), and each layout has
// its own arrow height.
constexpr int compactHeight = 30, descriptionHeight = 68, compactArrowHeight = 22, tallArrowHeight = 60,
              iconRowHeight = 40, textRowHeight = 16, scrollBarThickness = 13, menuItemHeight = 16;

juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}
} // namespace

ZolGallery::ZolGallery (ZolGalleryModel& m)
    : model (m), previousArrow (juce::MathConstants<float>::halfPi),
      nextArrow (-juce::MathConstants<float>::halfPi)
{
    for (auto* arrow : {&previousArrow, &nextArrow})
    {
        arrow->addListener (this);
        addAndMakeVisible (arrow);
    }
}

ZolGallery::~ZolGallery()
{
    // The list box's model is this component: it must go first.
    listBox.reset();
}

void ZolGallery::show (int index)
{
    const int n = model.getNumElements();
    if (n <= 0)
        return; // an empty list has no element to show or to ask for
    // Any index below 0 becomes n - 1 and any index at or past the end becomes 0, so with n = 5,
    // -1 gives 4 and 5 gives 0.
    const int target = index < 0 ? n - 1 : (index >= n ? 0 : index);

    // The list box reports its new row through selectedRowsChanged, which comes back here.
    moveListBoxTo (target);

    // When the list box moved, the nested show() from selectedRowsChanged has already set
    // currentIndex and told the model, so this test is false on return and the model hears only
    // once.
    if (target != currentIndex)
    {
        currentIndex = target;
        model.selectionChanged (target);
        repaint();
    }
}

void ZolGallery::moveListBoxTo (int row)
{
    // Skipping a row that is already selected is what ends the loop between selectRow and
    // selectedRowsChanged.
    if (listBox != nullptr && listBox->getSelectedRow (0) != row)
        listBox->selectRow (row);
}

void ZolGallery::showFirstElement()
{
    moveListBoxTo (0);
    if (currentIndex != 0)
    {
        currentIndex = 0;
        // With an empty list the index still resets to 0, but the model is not asked about an
        // element that does not exist.
        if (model.getNumElements() > 0)
            model.selectionChanged (0);
        repaint();
    }
}

void ZolGallery::select (int elementID, juce::NotificationType)
{
    const int n = model.getNumElements();
    if (n <= 0)
        return;
    // The currentIndex < n test keeps a stale index from a shortened list from reaching
    // getElementID.
    if (currentIndex < n && model.getElementID (currentIndex) == elementID)
        return;

    for (int i = 0; i < n; ++i)
        if (model.getElementID (i) == elementID)
        {
            // If the list box has to move, its callback runs show(i), which does tell the model;
            // afterwards currentIndex already equals i.
            moveListBoxTo (i);
            if (currentIndex != i)
            {
                currentIndex = i;
                repaint();
            }
            return;
        }

    // An identifier that no element has falls back to the first element.
    showFirstElement();
}

void ZolGallery::updateGallery()
{
    if (listBox != nullptr)
    {
        // A shorter list drops the list box's row; the gallery then goes to the first element, not
        // to the last as a lost row would.
        const juce::ScopedValueSetter<bool> refreshing (updatingList, true);
        listBox->updateContent();
    }

    const int n = model.getNumElements();
    // An index past a shortened list goes back to the first element, e.g. index 5 when the list
    // drops from 6 elements to 4.
    if (currentIndex >= n)
        showFirstElement();

    if (model.galleryShouldDisplayIcons() && icons.size() != n)
    {
        icons.clear();
        for (int i = 0; i < n; ++i)
            icons.add (model.getIcon (i));
    }
    repaint();
}

void ZolGallery::menuItemChosen (int result)
{
    // The menu's item ids are indexes plus 1, because 0 means the menu was dismissed.
    if (result >= 1)
        show (result - 1);
}

bool ZolGallery::holdsOneIconPerElement()
{
    // Rows draw icons only when there is exactly one per element, so an icon set of the wrong size
    // falls back to text-only rows.
    return model.galleryShouldDisplayIcons() && icons.size() == model.getNumElements();
}

void ZolGallery::resized()
{
    const int h = getHeight(), w = getWidth();
    // Only the exact heights 30 and 68 give the compact and description layouts; every other
    // height gives the list.
    layout = h == compactHeight ? arrowsAndName : (h == descriptionHeight ? withDescription : withList);
    const int arrowHeight = layout == arrowsAndName ? compactArrowHeight : tallArrowHeight;

    // Leaving the list layout destroys the list box; a return to it builds a new one that selects
    // currentIndex.
    if (layout != withList)
    {
        if (listBox != nullptr)
        {
            removeChildComponent (listBox.get());
            listBox.reset();
        }
    }
    else if (listBox == nullptr)
    {
        listBox = std::make_unique<juce::ListBox> (juce::String(), this);
        // Its arrow keys would choose another element: the keys belong to the instance list.
        listBox->setWantsKeyboardFocus (false);
        listBox->updateContent();
        // The selectedRowsChanged call that this triggers finds the index unchanged, so the model
        // is not told.
        listBox->selectRow (currentIndex);
        listBox->setRowHeight (model.galleryShouldDisplayIcons() ? iconRowHeight : textRowHeight);
        listBox->getViewport()->setScrollBarsShown (true, false);
        listBox->getViewport()->setScrollBarThickness (scrollBarThickness);
        addAndMakeVisible (*listBox);
    }

    previousArrow.setBounds (4, 4, 14, arrowHeight);
    // The next arrow ends 4 pixels from the right edge, mirroring the previous arrow: with w = 200
    // it spans x 182 to 196.
    nextArrow.setBounds (juce::jmax (0, w - 8) - 10, 4, 14, arrowHeight);
    // The list box sits under the arrows: with arrowHeight 60 and h 300 it starts at y 68 and is
    // 300 - 4 - 60 - 8 = 228 high.
    if (listBox != nullptr)
        listBox->setBounds (4, arrowHeight + 8, juce::jmax (0, w - 8),
                            juce::jmax (0, juce::jmax (0, h - 4 - arrowHeight) - 8));
}

void ZolGallery::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto p = previousArrow.getBounds(), nx = nextArrow.getBounds();
    // The name box fills the space between the arrows with 3-pixel gaps: with previous ending at
    // 18 and next at 182 it starts at x 21 and is 158 wide.
    const juce::Rectangle<int> nameBox (p.getRight() + 3, p.getY(),
                                        juce::jmax (0, nx.getX() - p.getRight() - 6),
                                        juce::jmax (0, p.getHeight()));
    const int n = model.getNumElements();
    // currentIndex can point past the list until updateGallery runs, so the name and description
    // are drawn only for a valid index.
    const bool hasElement = currentIndex >= 0 && currentIndex < n;

    ZolDrawMethods::labelBackground (g, getLocalBounds(), false);
    g.setColour (white (0x05));
    g.fillRect (nameBox);
    ZolDrawMethods::borderWithGradient (g, nameBox);

    g.setColour (ZolColours::mainColour);
    g.setFont (ZolFont::withHeight (16.0f));
    if (hasElement)
        g.drawText (
            model.getElementName (currentIndex),
            juce::Rectangle<int> (p.getRight() + 9, p.getY() + 6, nameBox.getWidth(), nameBox.getHeight()),
            juce::Justification::topLeft, true);

    if (layout != arrowsAndName)
    {
        const int left = p.getRight() + 7, right = p.getRight() + nameBox.getWidth() - 1;
        if (left < right)
        {
            g.setColour (ZolColours::secondaryColour.withAlpha ((juce::uint8) 0x33));
            g.fillRect (left, 22, right - left, 1);
        }
        g.setFont (ZolFont::withHeight (12.0f));
        g.setColour (white (0x7f));
        const int textHeight = juce::jmax (0, p.getY() + p.getHeight() - 25);
        const auto description = hasElement ? model.getElementDescription (currentIndex) : juce::String();
        // With icons the description starts at x 66, clearing the icon that is drawn at (24, 25).
        if (model.galleryShouldDisplayIcons())
        {
            g.drawFittedText (description,
                              {66, 25,
                               juce::jmax (0, p.getRight() - 57 + juce::jmax (0, nameBox.getWidth() - 12)),
                               textHeight},
                              juce::Justification::left, 3);
            // The description colour is half transparent and images are drawn with the context's
            // opacity, so opacity is set back to full first.
            g.setOpacity (1.0f);
            // Before the first updateGallery() no icon is held: the header shows none.
            if (hasElement && currentIndex < icons.size())
                g.drawImageAt (icons.getReference (currentIndex), 24, 25);
        }
        else
            g.drawFittedText (description,
                              {p.getRight() + 9, 25, juce::jmax (0, nameBox.getWidth() - 12), textHeight},
                              juce::Justification::left, 3);
    }

    if (listBox != nullptr)
        ZolDrawMethods::borderWithGradient (g, listBox->getBounds());

    // The compact layout gets a flat gloss over its upper 55%; the taller layouts get a band 15
    // pixels deep that curves from x 81 down to (1, 35).
    if (layout == arrowsAndName)
    {
        g.setColour (white (0x0a));
        g.fillRect (1, 1, juce::jmax (0, w - 2), (int) (h * 0.55));
    }
    else
    {
        const float right = (float) (juce::jmax (0, w - 2) + 1);
        juce::Path gloss;
        gloss.startNewSubPath (1.0f, 1.0f);
        gloss.lineTo (right, 1.0f);
        gloss.lineTo (right, 15.0f);
        gloss.lineTo (81.0f, 15.0f);
        gloss.quadraticTo (1.0f, 15.0f, 1.0f, 35.0f);
        gloss.closeSubPath();
        g.setGradientFill (
            juce::ColourGradient (white (0x02), 1.0f, 25.0f, white (0x0a), 61.0f, 1.0f, false));
        g.fillPath (gloss);
    }
}

void ZolGallery::mouseDown (const juce::MouseEvent& e)
{
    // Only a press whose source is the gallery itself opens the menu.
    if (e.eventComponent != this)
        return;

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    const int n = model.getNumElements();
    for (int i = 0; i < n; ++i)
        menu.addItem (i + 1, model.getElementName (i), true, false);

    // No modal loops: the answer comes later, when the gallery may be gone.
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withMousePosition()
                            .withStandardItemHeight (menuItemHeight)
                            .withDeletionCheck (*this),
                        [safeThis = juce::Component::SafePointer<ZolGallery> (this)] (int result)
                        {
                            // The SafePointer is checked again because the gallery may have been
                            // deleted before the answer arrives.
                            if (safeThis != nullptr)
                                safeThis->menuItemChosen (result);
                        });
}

void ZolGallery::mouseUp (const juce::MouseEvent& e)
{
    // The menu opened by this press would stay over a window the host took away.
    if (e.eventComponent == this && isPressCutShort (e))
        juce::PopupMenu::dismissAllActiveMenus();
}

void ZolGallery::buttonClicked (juce::Button* button)
{
    // Each arrow steps by one, and show() wraps at both ends.
    if (button == &previousArrow)
        show (currentIndex - 1);
    else if (button == &nextArrow)
        show (currentIndex + 1);
}

int ZolGallery::getNumRows()
{
    return model.getNumElements();
}

void ZolGallery::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Rows outside the model's current count are left blank.
    if (row < 0 || row >= model.getNumElements())
        return;
    if (rowIsSelected)
    {
        g.setColour (juce::Colour (0xff3d414e));
        g.drawRect (0, 0, width, height, 1);
        g.setColour (ZolColours::mainColour);
    }
    else
        g.setColour (ZolColours::labelColour);
    g.setFont (ZolFont::withHeight (14.0f));

    juce::Rectangle<int> nameArea (5, 4, juce::jmax (0, width - 10), juce::jmax (0, height - 4));
    // The icon sits at (2, 2) and the name moves from x 5 to x 47, so its width shrinks by 42.
    if (holdsOneIconPerElement())
    {
        g.drawImageAt (icons.getReference (row), 2, 2);
        nameArea = {47, 4, juce::jmax (0, juce::jmax (0, width - 10) - 42), juce::jmax (0, height - 4)};
    }
    g.drawText (model.getElementName (row), nameArea, juce::Justification::left, true);
}

void ZolGallery::selectedRowsChanged (int lastRowSelected)
{
    // Row changes made while updateGallery refreshes the list are ignored; updateGallery itself
    // decides where the gallery goes.
    if (updatingList)
        return;
    show (lastRowSelected);
}
