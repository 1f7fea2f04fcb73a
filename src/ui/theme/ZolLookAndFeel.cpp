/*
 * Draws the JUCE widgets in the theme's skins, colours and typeface. The skins member is built
 * before the constructor body runs, so the constructor can make its font from the loaded typeface
 * and then fill the colour table. The draw methods read the shared ZolImages statics and ZolFont,
 * so they rely on the Holder that every instance keeps. Slider text boxes are made by
 * createSliderTextBox under a fixed name, and drawLabel checks for that name to give them their
 * field background. The knob's lit wedge comes from the static knobLightAngles, so it can be
 * worked out without a Graphics context.
 */
#include "ui/theme/ZolLookAndFeel.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/theme/ZolImages.h"
#include "ui/widgets/ZolLabel.h"

namespace
{
// Text heights in points, one per kind of widget, each passed to ZolFont::withHeight or
// Font::withHeight.
constexpr float textButtonHeight = 12.0f, popupHeight = 14.0f, labelHeight = 16.0f, sliderBoxHeight = 14.0f,
                alertMessageHeight = 16.0f, alertHeight = 12.0f, fileRowHeight = 14.0f;

// A knob turns through 270 degrees from -135; the light never shows less than a 5 degree wedge.
constexpr double knobTravel = 4.71238898634713, knobStart = -2.356194496154785;
// In radians: halfCentreWedge is 2.5 degrees on each side of 12 o'clock, and startWedgeEnd is
// knobStart plus 5 degrees, which is -130 degrees.
constexpr float halfCentreWedge = 0.04363323f, startWedgeEnd = -2.268928f;

/** A label named so is a slider's text box. */
const juce::String sliderTextBoxName ("s");

// A colour id paired with the colour the constructor installs for it, so that each table can be
// set in a loop.
struct TableEntry
{
    int id;
    juce::Colour colour;
};

// Replaces the colour's alpha with a byte from 0 to 255. For example, 0xcc is 204 of 255, about 80
// percent opaque.
juce::Colour withAlphaByte (juce::Colour c, int alpha)
{
    return c.withAlpha ((juce::uint8) alpha);
}
} // namespace

// Because the skins member is declared before font, the typeface is already loaded when this body
// makes the font.
ZolLookAndFeel::ZolLookAndFeel()
{
    font = ZolFont::withHeight (textButtonHeight);

    // This table has to be installed before the button colour, which reads darkBackgroundColourId
    // back from it.
    const TableEntry first[] = {
        {darkBackgroundColourId, Colours::darkBackground},
        {fontColourId, Colours::font},
        {juce::ListBox::backgroundColourId, Colours::transparent},
        {juce::ListBox::outlineColourId, Colours::transparent},
        {juce::ListBox::textColourId, Colours::font},
        {juce::Label::backgroundColourId, Colours::transparent},
        {juce::Label::textColourId, ZolColours::labelColour},
        {juce::Label::outlineColourId, Colours::transparent},
        {juce::TextEditor::textColourId, Colours::font},
        {juce::TextEditor::highlightedTextColourId, Colours::font},
        {juce::TextEditor::highlightColourId, Colours::fontColoured},
        {juce::TextEditor::focusedOutlineColourId, Colours::transparent},
        {juce::CaretComponent::caretColourId, Colours::font},
        {juce::ToggleButton::textColourId, Colours::font},
    };
    for (const auto& entry : first)
        setColour (entry.id, entry.colour);

    // The button colour follows whatever the table holds for the dark background at this point.
    setColour (juce::TextButton::buttonColourId, isColourSpecified (darkBackgroundColourId)
                                                     ? findColour (darkBackgroundColourId)
                                                     : juce::Colours::black);

    // These colours are set after the button colour and do not affect it.
    const TableEntry rest[] = {
        {juce::TextButton::buttonOnColourId, Colours::mediumBright},
        {juce::TextButton::textColourOnId, Colours::font},
        {juce::TextButton::textColourOffId, Colours::font},
        {juce::Slider::trackColourId, Colours::transparent},
        {juce::Slider::thumbColourId, Colours::transparent},
        {juce::Slider::rotarySliderFillColourId, Colours::transparent},
        {juce::Slider::textBoxTextColourId, Colours::fontSubtle},
        {juce::Slider::textBoxBackgroundColourId, Colours::background},
        {juce::Slider::textBoxOutlineColourId, Colours::outline},
        {juce::Slider::textBoxHighlightColourId, Colours::lightBackground},
        {juce::AlertWindow::backgroundColourId, ZolColours::windowBackgroundColour},
        {juce::AlertWindow::textColourId, ZolColours::windowTextColour},
        {juce::ComboBox::backgroundColourId, Colours::background},
        {juce::ComboBox::outlineColourId, Colours::outline},
        {juce::ComboBox::textColourId, Colours::font},
        {juce::PopupMenu::backgroundColourId, withAlphaByte (juce::Colours::white, 0x4c)},
        {juce::PopupMenu::textColourId, ZolColours::labelColour},
        {juce::PopupMenu::headerTextColourId, ZolColours::labelColour},
        {juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (ZolColours::mainColour, 0x19)},
        {juce::PopupMenu::highlightedTextColourId, ZolColours::mainColour},
    };
    for (const auto& entry : rest)
        setColour (entry.id, entry.colour);
}

// The angle is proportion times 270 degrees, minus 135 degrees. Symmetric range, proportion 0.5:
// the angle is 0 and the wedge runs from -2.5 to 2.5 degrees. Symmetric range, proportion 0: the
// wedge runs from -135 to 2.5 degrees. Any other range, proportion 0: it runs from -135 to -130
// degrees. Proportions outside 0 to 1 are not clamped.
juce::Range<float> ZolLookAndFeel::knobLightAngles (double proportion, double minimum, double maximum)
{
    const auto angle = (float) (proportion * knobTravel + knobStart);
    // This is an exact comparison. A range of 0 to 0 also counts as symmetric, but -10 to 10.5
    // does not.
    if (minimum == -maximum)
        return {juce::jmin (angle, -halfCentreWedge), juce::jmax (angle, halfCentreWedge)};
    return {(float) knobStart, juce::jmax (angle, startWedgeEnd)};
}

// "Hall.preset" gives "Hall" and "a.b.c" gives "a.b". A name with no dot comes back whole.
juce::String ZolLookAndFeel::fileRowText (const juce::String& filename)
{
    return filename.upToLastOccurrenceOf (".", false, false);
}

// The button height is ignored: every text button uses the same height.
juce::Font ZolLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return font.withHeight (textButtonHeight);
}

juce::Font ZolLookAndFeel::getAlertWindowMessageFont()
{
    return ZolFont::withHeight (alertMessageHeight);
}

juce::Font ZolLookAndFeel::getAlertWindowFont()
{
    return ZolFont::withHeight (alertHeight);
}

void ZolLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&)
{
    // Editors open over a label's field, which shows through.
}

// Only the name is drawn. The icon, size, time and directory flag are ignored.
void ZolLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                         const juce::String& filename, juce::Image*, const juce::String&,
                                         const juce::String&, bool, bool isItemSelected, int,
                                         juce::DirectoryContentsDisplayComponent&)
{
    g.setColour (isItemSelected ? ZolColours::mainColour : ZolColours::labelColour);
    g.setFont (ZolFont::withHeight (fileRowHeight));
    // The text sits 5 px in from the left and 2 px down. The width is clamped at zero so that a
    // very narrow row never gets a negative box. Text that is too long ends in an ellipsis.
    g.drawText (fileRowText (filename), 5, 2, juce::jmax (0, width - 11), juce::jmax (0, height - 2),
                juce::Justification::centredLeft, true);
}

void ZolLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // A translucent fill with a 1 px outline drawn over its edge.
    g.setColour (withAlphaByte (ZolColours::windowBackgroundColour, 0xcc));
    g.fillRect (0, 0, width, height);
    g.setColour (ZolColours::windowOutlineColour);
    g.drawRect (0, 0, width, height, 1);
}

// LookAndFeel_V2 draws the item, but it is never told about a tick. A ticked item gets a different
// text colour instead.
void ZolLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    // A ticked item shows in gold instead of with a tick.
    const juce::Colour ticked = ZolColours::mainColour;
    // The pointer to ticked is valid only for this call. An unticked item passes the caller's
    // textColour through unchanged, even if it is null.
    juce::LookAndFeel_V2::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, false, hasSubMenu,
                                             text, shortcutKeyText, icon, isTicked ? &ticked : textColour);
}

juce::Font ZolLookAndFeel::getPopupMenuFont()
{
    return ZolFont::withHeight (popupHeight);
}

// The button geometry arguments are ignored, and the arrows are laid out from the box's own size.
// For a 60 x 28 box, bw is 43 and bh is 22.
void ZolLookAndFeel::drawComboBox (juce::Graphics& g, int, int, bool, int, int, int, int, juce::ComboBox& box)
{
    // Only the two arrows, in an area of their own right of the text.
    const float bx = 12.0f, by = 2.0f, bw = (float) box.getWidth() - 17.0f,
                bh = (float) box.getHeight() - 6.0f;
    juce::Path arrows;
    // With that box, the upper triangle has its tip at (33.5, 7.5) and its base at y 11.9, running
    // from x 24.9 to 42.1, so it points up.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.25f * bh, bx + 0.3f * bw, by + 0.45f * bh, bx + 0.7f * bw,
                        by + 0.45f * bh);
    // The lower triangle is the mirror image: its tip is at y 18.5 and its base at y 14.1, which
    // leaves a 2.2 px gap between the two.
    arrows.addTriangle (bx + 0.5f * bw, by + 0.75f * bh, bx + 0.3f * bw, by + 0.55f * bh, bx + 0.7f * bw,
                        by + 0.55f * bh);
    g.setColour (Colours::font);
    g.fillPath (arrows);
}

// The member font is the typeface at textButtonHeight.
juce::Font ZolLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font;
}

void ZolLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The bounds are fixed and do not depend on the box's size.
    label.setBounds (6, 5, 20, 18);
    label.setFont (getComboBoxFont (box));
}

void ZolLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The name set by createSliderTextBox is the only way a slider's text box is told apart from
    // other labels.
    const bool isSliderTextBox = label.getName() == sliderTextBoxName;
    // The field is drawn even while editing, because fillTextEditorBackground draws nothing and
    // the editor shows over this field.
    if (isSliderTextBox)
        ZolDrawMethods::labelBackground (g, label.getLocalBounds(), true);
    // While editing, the label's own text is not drawn, so it cannot show under the editor's text.
    if (label.isBeingEdited())
        return;

    g.setFont (ZolFont::withHeight (isSliderTextBox ? sliderBoxHeight : labelHeight));
    g.setColour (label.findColour (juce::Label::textColourId));
    // The text is shifted 2 px down at full label height and is never shortened with an ellipsis.
    g.drawText (label.getText(), 0, 2, label.getWidth(), label.getHeight(), label.getJustificationType(),
                false);
}

// This matches the height drawLabel uses for labels that are not slider text boxes.
juce::Font ZolLookAndFeel::getLabelFont (juce::Label&)
{
    return ZolFont::withHeight (labelHeight);
}

void ZolLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                 float, float, float, const juce::Slider::SliderStyle style,
                                                 juce::Slider&)
{
    // Only the horizontal and vertical linear styles have a track image. Any other style draws
    // nothing.
    const juce::Image* track = style == juce::Slider::LinearHorizontal ? &ZolImages::horizontalFaderBackground
                               : style == juce::Slider::LinearVertical ? &ZolImages::verticalFaderBackground
                                                                       : nullptr;
    if (track == nullptr)
        return;
    // The track is centred in the slider area, truncated to whole pixels. For example, a width of
    // 100 and an 80 px image put it at x + 10.
    g.drawImageAt (*track, (int) (x + (width - track->getWidth()) * 0.5),
                   (int) (y + (height - track->getHeight()) * 0.5));
}

void ZolLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float,
                                            const juce::Slider::SliderStyle style, juce::Slider&)
{
    // The caps sit left of and above the images' centres: their shadows fall to the right and below.
    if (style == juce::Slider::LinearHorizontal)
        g.drawImageAt (ZolImages::horizontalFaderThumb, (int) (sliderPos - 22),
                       (int) (y - 11 + height * 0.5));
    else if (style == juce::Slider::LinearVertical)
        g.drawImageAt (ZolImages::verticalFaderThumb, (int) (x + width * 0.5 - 12), (int) (sliderPos - 24));
}

// Only the light wedge uses x, y, width and height. The knob image and the pointer are placed at
// the origin.
void ZolLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                       float sliderPos, float, float, juce::Slider& slider)
{
    // Drawn for the 60 x 60 knob at the slider's origin, always through 270 degrees.
    g.drawImageAt (ZolImages::knob, 0, 0);

    // The same mapping as knobLightAngles, so the pointer and the edge of the wedge line up.
    const auto angle = (float) (sliderPos * knobTravel + knobStart);
    // The turn is about (30, 30), the centre of the 60 x 60 knob.
    const auto turn = juce::AffineTransform::rotation (angle, 30.0f, 30.0f);
    juce::Path pointer, rim;
    // Before the turn, the pointer is a 1 x 8 bar at the centre line, from y 16 to 24, pointing to
    // 12 o'clock. The rim is half a pixel larger on each side and is only stroked.
    pointer.addRoundedRectangle (29.5f, 16.0f, 1.0f, 8.0f, 0.5f);
    rim.addRoundedRectangle (29.0f, 15.5f, 2.0f, 9.0f, 1.0f);
    pointer.applyTransform (turn);
    rim.applyTransform (turn);
    g.setColour (juce::Colour (0xfffbff43));
    g.fillPath (pointer);
    g.setColour (juce::Colour (0x7ff4802a));
    g.strokePath (rim, juce::PathStrokeType (0.6f));

    // The slider's own range decides between lighting from the centre and lighting from the start.
    const auto arc = knobLightAngles (sliderPos, slider.getMinimum(), slider.getMaximum());
    juce::Path wedge;
    // A solid pie slice over the slider's bounds, with an inner radius of 0. Its angles run
    // clockwise from 12 o'clock.
    wedge.addPieSegment ((float) x, (float) y, (float) width, (float) height, arc.getStart(), arc.getEnd(),
                         0.0f);
    // Everything drawn after this clip in this call is limited to the wedge, so the pointer has to
    // be drawn before it.
    g.reduceClipRegion (wedge);
    // drawImageAt uses the current opacity, so this makes the light draw fully opaque.
    g.setOpacity (1.0f);
    g.drawImageAt (ZolImages::knobLight, 0, 0);
}

// Horizontal sliders get 25. Every other style, vertical and rotary included, gets 22.
int ZolLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    // JUCE insets a linear slider's travel by this much at each end.
    return slider.getSliderStyle() == juce::Slider::LinearHorizontal ? 25 : 22;
}

juce::Button* ZolLookAndFeel::createSliderButton (juce::Slider& slider, bool isIncrement)
{
    return juce::LookAndFeel_V2::createSliderButton (slider, isIncrement);
}

// The slider takes ownership of the label returned here.
juce::Label* ZolLookAndFeel::createSliderTextBox (juce::Slider&)
{
    auto* box = new ZolLabel ({}, {});
    // The same colour is used for display, for editing and for highlighted text, so the value
    // looks the same in every state.
    for (int id : {(int) juce::TextEditor::textColourId, (int) juce::TextEditor::highlightedTextColourId,
                   (int) juce::Label::textColourId})
        box->setColour (id, ZolColours::moduleLabelTextColour);
    box->setJustificationType (juce::Justification::centred);
    // A double-click starts editing, and losing focus keeps what was typed.
    box->setEditable (false, true, false);
    // drawLabel looks for this name.
    box->setName (sliderTextBoxName);
    // The slider speaks for its text box, as it does for JUCE's own.
    box->setAccessible (false);
    return box;
}

void ZolLookAndFeel::drawCornerResizer (juce::Graphics&, int, int, bool, bool)
{
    // The window's resize corner works but shows nothing.
}
