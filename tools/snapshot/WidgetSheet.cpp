/*
 * Builds one fixed sheet of the editor's widgets and theme drawings. The constructor makes live
 * child widgets, several forced into a chosen state, and paint draws the panels, captions, frames,
 * menu and swatches around them. Both sides place things by the same panel rectangles and grid
 * constants, so a caption in paint lines up with its widget only while both use them alike. The
 * sheet's look and feel becomes the default before any widget is built, every widget goes through
 * add and is owned by widgets, and the destructor drops the widgets before it unhooks the look and
 * feel.
 */
#include "WidgetSheet.h"

#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolImages.h"
#include "ui/widgets/ZolButton.h"
#include "ui/widgets/ZolButtonLarge.h"
#include "ui/widgets/ZolHorizontalFader.h"
#include "ui/widgets/ZolLabel.h"
#include "ui/widgets/ZolMuteButton.h"
#include "ui/widgets/ZolOnOffButton.h"
#include "ui/widgets/ZolSoloButton.h"
#include "ui/widgets/ZolToggleButton.h"

namespace
{
// Each rectangle is both a panel drawn by paint and the area its widgets sit in; all lie inside
// the 980 by 760 sheet, e.g. the menu panel ends at y 560 + 180 = 740.
const juce::Rectangle<int> buttonsPanel{20, 70, 610, 290}, fadersPanel{650, 70, 310, 290},
    labelsPanel{20, 375, 420, 170}, framesPanel{460, 375, 500, 170}, menuPanel{20, 560, 330, 180},
    modulePanel{370, 560, 290, 180}, palettePanel{680, 560, 280, 180};

// Button column for a state is 150 + state * 76 and row is 112 + row * 40, so the last button
// (state 5, row 5) sits at (530, 312), inside the buttons panel's 70 to 360.
constexpr int stateColumnX = 150, stateColumnStep = 76, buttonRowY = 112, buttonRowStep = 40;

// Indices match addButtonRows: 1 and 4 hover, 2 pressed, 3 and 4 toggled on, 5 disabled;
// buttonNames follows the order of its switch cases.
const char* const stateNames[] = {"normal", "hover", "pressed", "on", "on, hover", "disabled"};
const char* const buttonNames[] = {"ZolButton",     "ZolOnOffButton", "ZolSoloButton",
                                   "ZolMuteButton", "ZolButtonLarge", "ZolToggleButton"};

// Text is drawn 2 px below the box's top, dimmed to 70 % alpha, and is not shortened with an
// ellipsis when it does not fit.
void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, float height = 12.0f,
              juce::Justification justification = juce::Justification::centred)
{
    g.setColour (ZolColours::moduleTextColour.withAlpha (0.7f));
    g.setFont (ZolFont::withHeight (height));
    g.drawText (text, box.withY (box.getY() + 2), justification, false);
}

/** A group panel as the editor draws one: raised frame, headline band. */
void panel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
{
    // A translucent black fill darkens the panel against the background image before the raised
    // bevel is drawn on it.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x28));
    g.fillRect (area);
    ZolDrawMethods::bevelUp (g, area);
    // The saved state restores the origin on return, so callers keep drawing in sheet coordinates;
    // the headline band is the panel's top 30 px.
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (area.getPosition());
    ZolDrawMethods::moduleHeadline (g, title, {0, 0, area.getWidth(), 30}, false);
    ZolDrawMethods::bottomBorder (g, {0, 0, area.getWidth(), 30});
}
} // namespace

WidgetSheet::WidgetSheet()
{
    // As in the editor: widgets that build parts of themselves when made (a slider's text box) use the
    // default look and feel at that moment.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setLookAndFeel (&lookAndFeel);
    setSize (width, height);
    addButtonRows();
    addFaders();
    addLabels();

    // A module's bypass switch sits at its top-left corner, left of the indented headline.
    add<ZolOnOffButton> ({modulePanel.getX(), modulePanel.getY(), 0, 0})
        .setToggleState (true, juce::dontSendNotification);
    auto& combo = add<juce::ComboBox> ({menuPanel.getX() + 220, menuPanel.getY() + 44, 40, 28});
    combo.addItemList ({"1", "2", "3"}, 1);
    combo.setSelectedId (3, juce::dontSendNotification);
}

// Resetting the default too keeps anything made later from reaching this sheet's look and feel
// once it is destroyed.
WidgetSheet::~WidgetSheet()
{
    // JUCE asserts when a look and feel dies while a component still refers to it.
    widgets.clear();
    setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// A rectangle with zero width or height only moves the widget, keeping the size its constructor
// gave it; every button here is added that way.
template <typename Widget>
Widget& WidgetSheet::add (juce::Rectangle<int> bounds)
{
    auto* widget = new Widget();
    // The widgets array owns the new widget and deletes it when cleared.
    widgets.add (widget);
    if (bounds.isEmpty())
        widget->setTopLeftPosition (bounds.getPosition());
    else
        widget->setBounds (bounds);
    addAndMakeVisible (widget);
    return *widget;
}

void WidgetSheet::addButtonRows()
{
    // Six rows of widget types by six columns of states: row chooses the class, state the forced
    // look.
    for (int row = 0; row < 6; ++row)
        for (int state = 0; state < 6; ++state)
        {
            const juce::Point<int> at (stateColumnX + state * stateColumnStep,
                                       buttonRowY + row * buttonRowStep);
            juce::Button* button = nullptr;
            switch (row)
            {
            case 0:
                button = &add<ZolButton> ({at.x, at.y, 0, 0});
                button->setButtonText ("L");
                break;
            case 1:
                button = &add<ZolOnOffButton> ({at.x, at.y, 0, 0});
                break;
            case 2:
                button = &add<ZolSoloButton> ({at.x, at.y, 0, 0});
                button->setButtonText ("S");
                break;
            case 3:
                button = &add<ZolMuteButton> ({at.x, at.y, 0, 0});
                button->setButtonText ("M");
                break;
            case 4:
                button = &add<ZolButtonLarge> ({at.x, at.y, 0, 0});
                button->setButtonText ("SAVE AS");
                break;
            default:
                // The toggle button sits 6 px further right and down than the other rows' buttons
                // at the same grid point.
                button = &add<ZolToggleButton> ({at.x + 6, at.y + 6, 0, 0});
                break;
            }
            // State 4 combines two settings: the hover look here and the toggled-on state below.
            if (state == 1 || state == 4)
                button->setState (juce::Button::buttonOver);
            if (state == 2)
                button->setState (juce::Button::buttonDown);
            if (state == 3 || state == 4)
                button->setToggleState (true, juce::dontSendNotification);
            if (state == 5)
                button->setEnabled (false);
        }
}

void WidgetSheet::addFaders()
{
    // Same anchor as kx and ky in paint; the knob captions move with it only if both change
    // together.
    const int x = fadersPanel.getX() + 15, y = fadersPanel.getY() + 36;
    for (int i = 0; i < 2; ++i)
    {
        // Two faders 108 px apart, one at the centre of the range and one at 7.5.
        auto& fader = add<ZolHorizontalFader> ({x + i * 108, y, 0, 0});
        fader.setRange (-20.0, 20.0, 0.1);
        fader.setValue (i == 0 ? 0.0 : 7.5, juce::dontSendNotification);
        fader.setTextValueSuffix ("db");
    }

    // Right-aligned in the panel: 960 - 66 = 894.
    auto& vertical = add<juce::Slider> ({fadersPanel.getRight() - 66, y - 6, 54, 246});
    vertical.setSliderStyle (juce::Slider::LinearVertical);
    vertical.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 46, 20);
    vertical.setRange (-100.0, 12.0, 0.1);
    // A skew above 1 gives the upper part of the range more travel.
    vertical.setSkewFactor (2.2);
    vertical.setValue (-6.0, juce::dontSendNotification);
    vertical.setTextValueSuffix ("db");

    struct Knob
    {
        double minimum, maximum, value;
    };
    // Values show centre, maximum and an inner value, then minimum, a fraction and maximum; the
    // order matches knobNames in paint.
    const Knob knobs[] = {{-20, 20, 0}, {-20, 20, 20}, {-20, 20, -9}, {0, 1, 0}, {0, 1, 0.6}, {0, 1, 1}};
    for (int i = 0; i < 6; ++i)
    {
        // Three columns by two rows: knob 4 lands at x + 72, y + 156.
        auto& knob = add<juce::Slider> ({x + (i % 3) * 72, y + 62 + (i / 3) * 94, 60, 60});
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        knob.setRange (knobs[i].minimum, knobs[i].maximum);
        knob.setValue (knobs[i].value, juce::dontSendNotification);
    }
}

void WidgetSheet::addLabels()
{
    const int x = labelsPanel.getX(), y = labelsPanel.getY();
    // Fields start at x + 90, right of the prefixes paint draws from 10 to 88 in panel
    // coordinates.
    auto& name = add<ZolLabel> ({x + 90, y + 40, 140, 22});
    name.setText ("Violins 1", juce::dontSendNotification);

    auto& box = add<ZolLabel> ({x + 90, y + 76, 52, 20});
    box.setName ("s");
    box.setText ("-12.0db", juce::dontSendNotification);
    box.setJustificationType (juce::Justification::centred);
    box.setColour (juce::Label::textColourId, ZolColours::moduleLabelTextColour);

    auto& editing = add<ZolLabel> ({x + 160, y + 76, 52, 20});
    editing.setName ("s");
    editing.setText ("3.5ms", juce::dontSendNotification);
    editing.setColour (juce::TextEditor::textColourId, ZolColours::moduleLabelTextColour);
    // Editable on double click only; showEditor then opens the text editor at once, so the sheet
    // shows a field being edited in the text colour set above.
    editing.setEditable (false, true, false);
    editing.showEditor();

    auto& plain = add<ZolLabel> ({x + 90, y + 110, 140, 22});
    plain.setText ("Ensemble Left", juce::dontSendNotification);
    // Opened like the field above, without its colour or edit settings.
    plain.showEditor();
}

void WidgetSheet::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1e20));
    // The background image is centred horizontally: (980 - image width) / 2.
    g.drawImageAt (ZolImages::backgroundImage, (width - ZolImages::backgroundImage.getWidth()) / 2, 0);

    panel (g, buttonsPanel, "BUTTONS");
    // Each box starts 4 px left of its button column and is 72 px wide.
    for (int state = 0; state < 6; ++state)
        caption (g, stateNames[state],
                 {stateColumnX + state * stateColumnStep - 4, buttonsPanel.getY() + 30, 72, 14});
    for (int row = 0; row < 6; ++row)
        caption (g, buttonNames[row],
                 {buttonsPanel.getX() + 12, buttonRowY + row * buttonRowStep + 6, 120, 16}, 14.0f,
                 juce::Justification::centredLeft);

    panel (g, fadersPanel, "FADERS AND KNOBS");
    const int kx = fadersPanel.getX() + 15, ky = fadersPanel.getY() + 36;
    const char* const knobNames[] = {"-20..20 at 0", "at max", "at -9", "0..1 at min", "at 0.6", "at max"};
    for (int i = 0; i < 6; ++i)
        caption (g, knobNames[i], {kx + (i % 3) * 72 - 6, ky + 124 + (i / 3) * 94, 72, 14});

    panel (g, labelsPanel, "LABELS AND FIELDS");
    {
        // Drawing in this block uses panel-relative coordinates until the saved state is restored
        // at its end.
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (labelsPanel.getPosition());
        ZolDrawMethods::labelPrefix (g, "NAME", {10, 40, 78, 22});
        ZolDrawMethods::labelPrefix (g, "LEVEL", {10, 76, 78, 20});
        ZolDrawMethods::labelPrefix (g, "EDIT", {10, 110, 78, 22});
        ZolDrawMethods::labelBackground (g, {250, 40, 150, 24}, true);
        ZolDrawMethods::labelBackground (g, {250, 76, 150, 24}, false);
        caption (g, "gloss", {250, 40, 150, 20}, 14.0f);
        caption (g, "no gloss", {250, 76, 150, 20}, 14.0f);
        ZolDrawMethods::borderWithGradient (g, {250, 112, 150, 44});
        caption (g, "glow frame", {250, 124, 150, 20}, 14.0f);
    }

    panel (g, framesPanel, "FRAMES");
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (framesPanel.getPosition());
        const char* const names[] = {"bevelUp", "bevelUpSmall", "bevelDown", "bevelDownSmall"};
        for (int i = 0; i < 4; ++i)
        {
            // Boxes step by 104 px and are 94 wide, so the fourth ends at x 420, left of the
            // column at 434.
            const juce::Rectangle<int> box (14 + i * 104, 44, 94, 64);
            if (i == 0)
                ZolDrawMethods::bevelUp (g, box);
            else if (i == 1)
                ZolDrawMethods::bevelUpSmall (g, box);
            else if (i == 2)
                ZolDrawMethods::bevelDown (g, box);
            else
                ZolDrawMethods::bevelDownSmall (g, box);
            // Caption starts 24 px into the box, plus the 2 px caption adds.
            caption (g, names[i], box.withTrimmedTop (24).withHeight (16), 14.0f);
        }
        ZolDrawMethods::backgroundColumn (g, {434, 44, 20, 112});
        caption (g, "divider below", {14, 118, 400, 16}, 14.0f);
        ZolDrawMethods::bottomBorder (g, {0, 118, 430, 26});
    }

    panel (g, menuPanel, "MENU");
    {
        juce::Graphics::ScopedSaveState state (g);
        // The menu is drawn inside the panel, 14 px right and 40 px down from its corner.
        g.setOrigin (menuPanel.getPosition().translated (14, 40));
        auto& laf = lookAndFeel;
        laf.drawPopupMenuBackground (g, 170, 122);
        struct Item
        {
            const char* text;
            bool separator, active, highlighted, ticked;
        };
        const Item items[] = {{"Concert Hall A", false, true, false, false},
                              {"Concert Hall B", false, true, true, false},
                              {"Church (ticked)", false, true, false, true},
                              {"", true, true, false, false},
                              {"Cathedral (inactive)", false, false, false, false}};
        // Items stack from y 4: four rows of 24 and a separator of 10 end at 110, inside the 122
        // px background.
        int itemY = 4;
        for (const auto& item : items)
        {
            const int h = item.separator ? 10 : 24;
            laf.drawPopupMenuItem (g, {1, itemY, 168, h}, item.separator, item.active, item.highlighted,
                                   item.ticked, false, item.text, {}, nullptr, nullptr);
            itemY += h;
        }
    }

    // No title here: the headline is drawn below, indented, to leave room for the on/off button
    // the constructor places at this panel's top-left corner.
    panel (g, modulePanel, {});
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (modulePanel.getPosition());
        ZolDrawMethods::bevelUpSmall (g, modulePanel.withZeroOrigin());
        ZolDrawMethods::moduleHeadline (g, "DIRECT SIGNAL", {0, 0, modulePanel.getWidth(), 30}, true);
        ZolDrawMethods::drawWindowTitle (g, "PREFERENCES", {0, 60, modulePanel.getWidth(), 30});
        caption (g, "headline indented for the switch, window title", {0, 100, modulePanel.getWidth(), 16},
                 12.0f);
    }

    panel (g, palettePanel, "PALETTE");
    const auto colours = ZolLookAndFeel::Palette::inOrder();
    for (int i = 0; i < colours.size(); ++i)
    {
        // Rows of eight swatches, 32 px apart across and 34 down; colour 9 lands in column 1 of
        // row 1.
        const juce::Rectangle<int> swatch (palettePanel.getX() + 16 + (i % 8) * 32,
                                           palettePanel.getY() + 44 + (i / 8) * 34, 26, 26);
        g.setColour (colours[i]);
        g.fillRect (swatch);
        ZolDrawMethods::bevelDownSmall (g, swatch);
    }
    // Four accent swatches 64 px apart and 58 wide, in a fixed row at the panel's y + 124.
    const juce::Colour accents[] = {ZolColours::mainColour, ZolColours::secondaryColour,
                                    ZolLookAndFeel::Colours::mediumBright, ZolColours::labelColour};
    for (int i = 0; i < 4; ++i)
    {
        const juce::Rectangle<int> swatch (palettePanel.getX() + 16 + i * 64, palettePanel.getY() + 124, 58,
                                           18);
        g.setColour (accents[i]);
        g.fillRect (swatch);
        ZolDrawMethods::bevelDownSmall (g, swatch);
    }
}
