/*
 * Lays out the group column's top panel: room gallery, seating gallery and a row with the gain and
 * dry/wet knobs, both knobs bound through one binding to the selected group. The room gallery's
 * height shrinks in steps with the panel, and the seating gallery and knob row are placed below
 * it. paint takes the headline and label positions from the laid-out bounds, so it draws correctly
 * only after resized has placed the children.
 */
#include "ui/panels/RoomSetupComponent.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"

#include <cstdlib>

namespace
{
constexpr int margin = 5, knobGap = 5, reservedBelow = 100, seatingHeight = 30, listMinimum = 120,
              descriptionHeight = 68, compactHeight = 30, labelOffsetX = 64, labelOffsetY = 6,
              rotaryWidth = 60;

/** The whole number at the start of a text, as the C library reads it. */
int leadingInteger (const juce::String& text)
{
    // Text with no leading digits reads as 0.
    return std::atoi (text.toRawUTF8());
}

constexpr double dryWetStep = 1.0, gainStep = 0.1;

void setUpKnob (juce::Slider& knob)
{
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxRight, false, RoomSetupComponent::textBoxWidth,
                          RoomSetupComponent::textBoxHeight);
}
} // namespace

double RoomSetupComponent::DryWetSlider::getValueFromText (const juce::String& text)
{
    // Text without a slash leaves the value as it was.
    if (text.contains ("/"))
    {
        const int dry = leadingInteger (text.upToFirstOccurrenceOf ("/", false, false));
        // A dry part below 100 means the wet side is full: "30/100" gives 70.
        if (dry >= 0 && dry <= 99)
            return 100 - dry;
        if (dry == 100)
        {
            // With dry at 100 the wet part sets the value at or below zero: "100/40" gives -60,
            // and "100/100" gives 0.
            const int wet = leadingInteger (text.fromFirstOccurrenceOf ("/", false, false));
            if (wet >= 0 && wet <= 100)
                return wet - 100;
        }
    }
    return getValue();
}

juce::String RoomSetupComponent::DryWetSlider::getTextFromValue (double value)
{
    const int n = (int) value;
    // The inverse of getValueFromText: 70 shows "30/100", -60 shows "100/40", 0 shows "100/100".
    return n <= 0 ? "100/" + juce::String (n + 100) : juce::String (100 - n) + "/100";
}

RoomSetupComponent::RoomSetupComponent (EditorContext& context)
    : roomChooser (context), seatingChooser (context),
      binding (context, ParameterBinding::Target::selectedGroup(), {}),
      dryWet (binding, ZOL::Global::DryWet, dryWetKnob, dryWetStep),
      gain (binding, ZOL::Global::OutputGain, gainKnob, gainStep)
{
    addAndMakeVisible (roomChooser);
    addAndMakeVisible (seatingChooser);

    setUpKnob (dryWetKnob);
    addAndMakeVisible (dryWetKnob);

    setUpKnob (gainKnob);
    gainKnob.setTextValueSuffix ("db");
    addAndMakeVisible (gainKnob);
}

RoomSetupComponent::~RoomSetupComponent() = default;

int RoomSetupComponent::roomGalleryHeight (int panelHeight)
{
    // Example: a panel 400 high leaves 400 - 100 - 52 = 248, a full list; 230 leaves 78, so the
    // description height 68; 200 leaves 48, so the arrows' 30.
    const int available = panelHeight - reservedBelow - 2 * headlineHeight;
    return available >= listMinimum ? available
                                    : (available >= descriptionHeight ? descriptionHeight : compactHeight);
}

void RoomSetupComponent::resized()
{
    const int w = getWidth();
    roomChooser.setBounds (margin, headlineHeight, w - 2 * margin, roomGalleryHeight (getHeight()));
    seatingChooser.setBounds (margin, roomChooser.getBottom() + headlineHeight, w - 2 * margin,
                              seatingHeight);
    const int knobY = seatingChooser.getBottom() + knobGap;
    // Each knob is its text box plus a 60-pixel rotary, 46 + 60 = 106 wide; gain starts at the
    // margin and dry/wet at half the panel's width.
    const int knobWidth = gainKnob.getTextBoxWidth() + rotaryWidth;
    gainKnob.setBounds (margin, knobY, knobWidth, knobHeight);
    dryWetKnob.setBounds ((int) (w * 0.5), knobY, dryWetKnob.getTextBoxWidth() + rotaryWidth, knobHeight);
}

void RoomSetupComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    ZolDrawMethods::moduleHeadline (g, "ROOM", getLocalBounds(), false);
    // The SEATING headline starts one headline height above the seating gallery and runs to the
    // panel's bottom.
    const int seatingTop = seatingChooser.getY() - headlineHeight;
    ZolDrawMethods::moduleHeadline (g, "SEATING", {0, seatingTop, w, juce::jmax (0, h - seatingTop)}, false);

    // The headlines leave their colour set.
    g.setFont (ZolFont::withHeight (14.0f));
    for (auto [knob, text] :
         {std::pair<juce::Slider*, const char*>{&dryWetKnob, "DRY/WET"}, {&gainKnob, "GAIN"}})
    {
        const auto r = knob->getBounds();
        // Each label sits 64 right of its knob's left edge, past the rotary, in the knob's width
        // less 60.
        g.drawText (text, r.getX() + labelOffsetX, r.getY() + labelOffsetY, juce::jmax (0, r.getWidth() - 60),
                    r.getHeight(), juce::Justification::topLeft, false);
    }

    // Drawn once for the area above the knob row and once for the whole panel.
    ZolDrawMethods::bottomBorder (g, {0, 0, w, gainKnob.getY()});
    ZolDrawMethods::bottomBorder (g, {0, 0, w, h});
}
