/*
 * Edits one instance's sound-source array and air absorption, with the position ranges taken from
 * the stage of its group's room. Two bindings feed refresh: the instance's (source setup, air
 * absorption) and the group's (room id). The width, directivity and air-absorption knobs and the
 * switch each write single fields through attachments; the position bars post a move that
 * positionMoved turns into an update of the array's place and facing. refresh loads the stored
 * array, fits the bar ranges to the room's stage and shows the place and angle without notifying.
 */
#include "ui/panels/SoundSourceSetupComponent.h"
#include "geometry/DirectionAngle.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"

#include <cmath>

namespace
{
constexpr int margin = 5, positionTop = 34, knobGapLeft = 2, knobPitch = 64, switchInset = 4,
              switchAbove = 33, captionAbove = 55, captionWiden = 20, dividerBottom = 82;
constexpr double positionStep = 0.1;
constexpr float captionHeight = 14.0f;

void setUpKnob (juce::Slider& knob, double minimum, double maximum, double interval,
                const juce::String& suffix, double doubleClickValue)
{
    knob.setRange (minimum, maximum, interval);
    knob.setTextValueSuffix (suffix);
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, SoundSourceSetupComponent::textBoxWidth,
                          SoundSourceSetupComponent::textBoxHeight);
    // Double-click returns each knob to its given value: 0 m width, 0.5 directivity, the "Default"
    // air amount.
    knob.setDoubleClickReturnValue (true, doubleClickValue);
}
} // namespace

juce::String SoundSourceSetupComponent::AirAbsorptionSlider::getTextFromValue (double value)
{
    if (value == 0.0)
        return "Default";
    // With the knob's 1.0 step and "%" suffix, 25 shows "+25%" and -25 shows "-25%".
    const auto text = juce::Slider::getTextFromValue (value);
    return value > 0.0 ? "+" + text : text;
}

SoundSourceSetupComponent::SoundSourceSetupComponent (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance),
      binding (context, ParameterBinding::Target::instance (instance),
               {&ZOL::SoundSource::Setup, &ZOL::RoomSimulator::AirAbsorption}),
      groupBinding (context, ParameterBinding::Target::groupOf (instance), {&ZOL::Room::RoomID}),
      // The sources change here, never the place or the facing the stage may have given the array.
      width (
          binding, ZOL::SoundSource::Setup, widthKnob,
          [] (const SoundSourceArray& array)
          { return array.sources.size() == 2 ? 2.0f * array.sources[1].offset.x : 0.0f; },
          [this] (SoundSourceArray& array, double value)
          {
              // New sources take the directivity the knob shows, halved as the directivity
              // attachment stores it.
              const Directivity d{(float) (directivityKnob.getValue() * 0.5)};
              const auto w = (float) value;
              // Width 0 collapses the array to a single source.
              if (w == 0.0f)
              {
                  array.makeSingleSoundSource (d);
                  return;
              }
              const Vector3d forward{0.0f, 1.0f, 0.0f};
              array.sources.clearQuick();
              // Two sources at plus and minus half the width on x, both facing +y: width 3 gives
              // -1.5 and 1.5, which the getter reads back as 2 × 1.5 = 3; an array of any size
              // other than two shows width 0.
              array.sources.add ({{-0.5f * w, 0.0f, 0.0f}, forward, d});
              array.sources.add ({{0.5f * w, 0.0f, 0.0f}, forward, d});
          }),
      directivity (
          binding, ZOL::SoundSource::Setup, directivityKnob,
          [] (const SoundSourceArray& array) {
              // The knob's 0 to 1 maps to a stored directivity of 0 to 0.5 and back: stored 0.25
              // shows 0.5, and with no sources the knob shows twice Cardioid's value.
              return 2.0f
                     * (array.sources.isEmpty() ? Directivity::Cardioid : array.sources[0].directivity).value;
          },
          [] (SoundSourceArray& array, double value)
          {
              // Every source gets the same directivity.
              for (auto& source : array.sources)
                  source.directivity = Directivity{(float) (value * 0.5)};
          }),
      airAbsorptionAmount (
          binding, ZOL::RoomSimulator::AirAbsorption, airAbsorptionKnob,
          [] (const AirAbsorptionParameters& air) { return air.amount; },
          [] (AirAbsorptionParameters& air, double value) { air.amount = value; }),
      airAbsorptionOn (binding, ZOL::RoomSimulator::AirAbsorption, airAbsorptionSwitch,
                       &AirAbsorptionParameters::off, ButtonAttachment::Shows::inverse)
{
    addAndMakeVisible (positionControls);
    // A move is not written at once but posted through the binding; refresh delivers a pending one
    // before it reloads.
    positionControls.onMove = [this] { binding.post ([this] { positionMoved(); }); };

    setUpKnob (widthKnob, 0.0, 5.0, 0.01, "m", 0.0);
    addAndMakeVisible (widthKnob);

    setUpKnob (directivityKnob, 0.0, 1.0, 0.01, {}, 0.5);
    addAndMakeVisible (directivityKnob);

    setUpKnob (airAbsorptionKnob, -100.0, 100.0, 1.0, "%", 0.0);
    addAndMakeVisible (airAbsorptionKnob);

    // No text: the switch shows only its state.
    airAbsorptionSwitch.setButtonText ({});
    addAndMakeVisible (airAbsorptionSwitch);

    // Both bindings and every control exist only now: from here on both refresh the panel, and it shows
    // the values, the stage of the group's room with them.
    binding.onRefresh = groupBinding.onRefresh = [this] { refresh(); };
    binding.refreshNow();
}

SoundSourceSetupComponent::~SoundSourceSetupComponent() = default;

double SoundSourceSetupComponent::angleOfDirection (const Vector3d& direction)
{
    // Scales the turns from the front to degrees.
    return 360.0 * DirectionAngle::turnsFromFrontOf (direction);
}

Vector3d SoundSourceSetupComponent::directionOfAngle (double degrees)
{
    // The added half turn makes 0° face -y: theta = π gives (0, -1, 0); 90° gives theta = 3π/2 and
    // (-1, 0, 0); -90° gives (1, 0, 0).
    const double theta = degrees * juce::MathConstants<double>::pi / 180.0 + juce::MathConstants<double>::pi;
    return {(float) std::sin (theta), (float) std::cos (theta), 0.0f};
}

void SoundSourceSetupComponent::applyStage (int roomCode)
{
    // An unchanged room keeps the ranges; roomIdentifier starts at -1, so the first call always
    // applies a stage.
    if (roomCode == roomIdentifier)
        return;
    roomIdentifier = roomCode;
    stage = ZolRooms::getRoomForID (roomCode).getStageDimensions();
    // x and y run over the stage's extent and height from 0 to the stage's height, all in 0.1
    // steps.
    positionControls.xSlider.setRange (stage.getMinX(), stage.getMaxX(), positionStep);
    positionControls.ySlider.setRange (stage.getMinY(), stage.getMaxY(), positionStep);
    positionControls.heightSlider.setRange (0.0, stage.height, positionStep);
}

void SoundSourceSetupComponent::showPosition()
{
    // Shows the place getPosition derives for the stage, not the raw stored position, without
    // notifying the bars' listeners.
    const auto p = sourceArray.getPosition (stage);
    positionControls.xSlider.setValue (p.x, juce::dontSendNotification);
    positionControls.ySlider.setValue (p.y, juce::dontSendNotification);
    positionControls.heightSlider.setValue (p.z, juce::dontSendNotification);
}

void SoundSourceSetupComponent::refresh()
{
    // The group binding refreshes too (the instance changed group, the room changed): a queued move
    // still reads the bars as the user left them, so it is made before they show the stored place.
    binding.deliverPostedEdit();
    sourceArray.loadFromVar (binding.getValue<juce::var> (ZOL::SoundSource::Setup));
    // Applied before showPosition, so the bar ranges already fit the room whose place is shown.
    applyStage (groupBinding.getValue<int> (ZOL::Room::RoomID));

    // The shown position is the one the engine uses; the stored value is left as it is.
    showPosition();
    positionControls.angleSlider.setValue (angleOfDirection (sourceArray.direction),
                                           juce::dontSendNotification);
}

void SoundSourceSetupComponent::positionMoved()
{
    // The sources and their widths stay as stored; only the place and the facing change here.
    sourceArray = binding.update (ZOL::SoundSource::Setup, sourceArray,
                                  [this] (SoundSourceArray& array)
                                  {
                                      // The bars give the raw place; getPosition then derives it
                                      // for the current stage, and that result is what is stored.
                                      array.position = {(float) positionControls.xSlider.getValue(),
                                                        (float) positionControls.ySlider.getValue(),
                                                        (float) positionControls.heightSlider.getValue()};
                                      array.position = array.getPosition (stage);
                                      array.direction =
                                          directionOfAngle (positionControls.angleSlider.getValue());
                                  });
    // The bars move to the stored result, so a place the stage changed shows where it ended.
    showPosition();
}

void SoundSourceSetupComponent::resized()
{
    const int w = getWidth();
    // Centres the knob row: three knobs 64 apart and 60 wide span 2 + 128 + 60 = 190 of 192; at
    // the panel width 220, k is 14 and the knobs start at 16, 80 and 144.
    const int k = (w - 192) / 2;
    positionControls.setBounds (margin, positionTop, juce::jmax (0, w - 2 * margin),
                                PositionControls::panelHeight);
    directivityKnob.setBounds (k + knobGapLeft, knobTop, knobWidth, knobHeight);
    widthKnob.setBounds (directivityKnob.getX() + knobPitch, knobTop, knobWidth, knobHeight);
    airAbsorptionKnob.setBounds (widthKnob.getX() + knobPitch, knobTop, knobWidth, knobHeight);
    // The switch keeps its own size, 4 right of and 33 above the air knob's corner.
    airAbsorptionSwitch.setBounds (airAbsorptionKnob.getX() + switchInset,
                                   airAbsorptionKnob.getY() - switchAbove, airAbsorptionSwitch.getWidth(),
                                   airAbsorptionSwitch.getHeight());
}

void SoundSourceSetupComponent::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    ZolDrawMethods::moduleHeadline (g, "SPEAKER SETUP", {0, 0, w, h}, false);

    // The headline leaves its colour set for the captions.
    g.setFont (ZolFont::withHeight (captionHeight));
    for (auto [knob, text] :
         {std::pair<juce::Slider*, const char*>{&directivityKnob, "DIRECTIVITY"}, {&widthKnob, "WIDTH"}})
    {
        const auto r = knob->getBounds().toFloat();
        // Each caption box starts 55 above its knob, is as tall as the knob (80) and 20 wider on
        // each side, so the centred text lands 15 above the knob's top: at 103 for knobTop 118.
        g.drawText (text,
                    juce::Rectangle<float> (r.getX() - captionWiden, r.getY() - captionAbove,
                                            r.getWidth() + 2 * captionWiden, r.getHeight()),
                    juce::Justification::centred, false);
    }
    const auto air = airAbsorptionKnob.getBounds();
    // The longer caption may wrap to two lines within the knob's width.
    g.drawFittedText ("AIR ABSORPTION", air.getX(), air.getY() - captionAbove, air.getWidth(),
                      air.getHeight(), juce::Justification::centred, 2, 1.0f);

    // Divides the position area from the knob row at y 82.
    ZolDrawMethods::bottomBorder (g, {0, 0, w, dividerBottom});
    ZolDrawMethods::bevelUpSmall (g, {0, 0, w, h});
}
