#include "ui/panels/SoundSourceSetupComponent.h"
#include "processor/ZolGlobalProcessor.h"
#include "processor/InstanceGroup.h"
#include "processor/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "ui/ParameterWatch.h"
#include "ui/ZolDrawMethods.h"
#include "ui/ZolFont.h"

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
    knob.setDoubleClickReturnValue (true, doubleClickValue);
}
} // namespace

juce::String SoundSourceSetupComponent::AirAbsorptionSlider::getTextFromValue (double value)
{
    if (value == 0.0)
        return "Default";
    const auto text = juce::Slider::getTextFromValue (value);
    return value > 0.0 ? "+" + text : text;
}

SoundSourceSetupComponent::SoundSourceSetupComponent (PluginInstance& instance)
    : PluginInstanceComponent (instance)
{
    // One list serves the instance's set and its group's.
    parameterIds.addArray ({ZOL::SoundSource::Setup.id, ZOL::RoomSimulator::AirAbsorption.id,
                            ZOL::Room::RoomID.id, ZOL::PluginInstance::Group.id});
    followGroup();

    addAndMakeVisible (positionControls);
    positionControls.addChangeListener (this);

    setUpKnob (widthKnob, 0.0, 5.0, 0.01, "m", 0.0);
    widthKnob.addListener (this);
    addAndMakeVisible (widthKnob);

    setUpKnob (directivityKnob, 0.0, 1.0, 0.01, {}, 0.5);
    directivityKnob.addListener (this);
    addAndMakeVisible (directivityKnob);

    setUpKnob (airAbsorptionKnob, -100.0, 100.0, 1.0, "%", 0.0);
    airAbsorptionKnob.addListener (this);
    addAndMakeVisible (airAbsorptionKnob);

    airAbsorptionSwitch.addListener (this);
    airAbsorptionSwitch.setButtonText ({});
    airAbsorptionSwitch.setClickingTogglesState (true);
    addAndMakeVisible (airAbsorptionSwitch);

    // The room is still unknown, so this applies the stage of the group's room.
    handleParameterChange();
    parameters.addListener (this);
}

SoundSourceSetupComponent::~SoundSourceSetupComponent()
{
    positionControls.removeChangeListener (this);
    stopWatching (*this, parameters);
    if (groupSet != nullptr)
        stopWatching (*this, *groupSet);
}

double SoundSourceSetupComponent::angleOfDirection (const Vector3d& direction)
{
    const float a = std::atan2 (direction.x, direction.y);
    double turn = a / juce::MathConstants<double>::twoPi + 0.5;
    if (turn > 0.5)
        turn = a / juce::MathConstants<double>::twoPi - 0.5;
    return 360.0 * turn;
}

Vector3d SoundSourceSetupComponent::directionOfAngle (double degrees)
{
    const double theta = degrees * juce::MathConstants<double>::pi / 180.0 + juce::MathConstants<double>::pi;
    return {(float) std::sin (theta), (float) std::cos (theta), 0.0f};
}

void SoundSourceSetupComponent::followGroup()
{
    const int number =
        ZOL::PluginInstance::validGroupNumber (parameters.getValue<int> (ZOL::PluginInstance::Group));
    if (number == group)
        return;

    if (groupSet != nullptr)
        stopWatching (*this, *groupSet);
    group = number;
    auto* global = ZolGlobalProcessor::getInstance();
    auto* instanceGroup = global != nullptr ? global->getGroup (group) : nullptr;
    groupSet = instanceGroup != nullptr ? &instanceGroup->getParameters() : nullptr;
    if (groupSet != nullptr)
        groupSet->addListener (this);
}

void SoundSourceSetupComponent::applyStage (int roomCode)
{
    if (roomCode == roomIdentifier)
        return;
    roomIdentifier = roomCode;
    stage = ZolRooms::getRoomForID (roomCode).getStageDimensions();
    positionControls.xSlider.setRange (stage.getMinX(), stage.getMaxX(), positionStep);
    positionControls.ySlider.setRange (stage.getMinY(), stage.getMaxY(), positionStep);
    positionControls.heightSlider.setRange (0.0, stage.height, positionStep);
}

void SoundSourceSetupComponent::showPosition()
{
    const auto p = sourceArray.getPosition (stage);
    positionControls.xSlider.setValue (p.x, juce::dontSendNotification);
    positionControls.ySlider.setValue (p.y, juce::dontSendNotification);
    positionControls.heightSlider.setValue (p.z, juce::dontSendNotification);
}

void SoundSourceSetupComponent::handleParameterChange()
{
    followGroup();
    sourceArray.loadFromVar (parameters.getValue<juce::var> (ZOL::SoundSource::Setup));
    applyStage (groupSet != nullptr ? groupSet->getValue<int> (ZOL::Room::RoomID) : 0);

    // The shown position is the one the engine uses; the stored value is left as it is.
    showPosition();
    positionControls.angleSlider.setValue (angleOfDirection (sourceArray.direction),
                                           juce::dontSendNotification);

    const auto& sources = sourceArray.sources;
    widthKnob.setValue (sources.size() == 2 ? 2.0f * sources[1].offset.x : 0.0f, juce::dontSendNotification);
    directivityKnob.setValue (
        2.0f * (sources.isEmpty() ? Directivity::Cardioid : sources[0].directivity).value,
        juce::dontSendNotification);

    airAbsorption =
        AirAbsorptionParameters::fromVar (parameters.getValue<juce::var> (ZOL::RoomSimulator::AirAbsorption));
    airAbsorptionKnob.setValue (airAbsorption.amount, juce::dontSendNotification);
    airAbsorptionSwitch.setToggleState (!airAbsorption.off, juce::dontSendNotification);
}

void SoundSourceSetupComponent::writeSources()
{
    parameters.setValueFromEditor (ZOL::SoundSource::Setup, sourceArray.toVar());
}

void SoundSourceSetupComponent::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &airAbsorptionKnob)
    {
        // The stored off flag stays whatever the switch last showed.
        airAbsorption = AirAbsorptionParameters::fromVar (
            parameters.getValue<juce::var> (ZOL::RoomSimulator::AirAbsorption));
        airAbsorption.amount = airAbsorptionKnob.getValue();
        parameters.setValueFromEditor (ZOL::RoomSimulator::AirAbsorption, airAbsorption.toVar());
        return;
    }
    if (slider != &widthKnob && slider != &directivityKnob)
        return;

    // The stage may have moved or turned the array since the last refresh: only the sources change here.
    sourceArray.loadFromVar (parameters.getValue<juce::var> (ZOL::SoundSource::Setup));
    const Directivity d{(float) (directivityKnob.getValue() * 0.5)};
    if (slider == &widthKnob)
    {
        const auto w = (float) widthKnob.getValue();
        if (w != 0.0f)
        {
            const Vector3d forward{0.0f, 1.0f, 0.0f};
            sourceArray.sources.clearQuick();
            sourceArray.sources.add ({{-0.5f * w, 0.0f, 0.0f}, forward, d});
            sourceArray.sources.add ({{0.5f * w, 0.0f, 0.0f}, forward, d});
        }
        else
            sourceArray.makeSingleSoundSource (d);
    }
    else
        for (auto& source : sourceArray.sources)
            source.directivity = d;
    writeSources();
}

void SoundSourceSetupComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &positionControls)
        return;

    // The sources and their widths stay as stored; only the place and the facing change here.
    sourceArray.loadFromVar (parameters.getValue<juce::var> (ZOL::SoundSource::Setup));
    sourceArray.position = {(float) positionControls.xSlider.getValue(),
                            (float) positionControls.ySlider.getValue(),
                            (float) positionControls.heightSlider.getValue()};
    sourceArray.position = sourceArray.getPosition (stage);
    sourceArray.direction = directionOfAngle (positionControls.angleSlider.getValue());
    showPosition();
    writeSources();
}

void SoundSourceSetupComponent::buttonClicked (juce::Button* button)
{
    if (button != &airAbsorptionSwitch)
        return;
    airAbsorption =
        AirAbsorptionParameters::fromVar (parameters.getValue<juce::var> (ZOL::RoomSimulator::AirAbsorption));
    airAbsorption.off = !airAbsorptionSwitch.getToggleState();
    parameters.setValueFromEditor (ZOL::RoomSimulator::AirAbsorption, airAbsorption.toVar());
}

void SoundSourceSetupComponent::resized()
{
    const int w = getWidth();
    const int k = (w - 192) / 2;
    positionControls.setBounds (margin, positionTop, juce::jmax (0, w - 2 * margin),
                                PositionControls::panelHeight);
    directivityKnob.setBounds (k + knobGapLeft, knobTop, knobWidth, knobHeight);
    widthKnob.setBounds (directivityKnob.getX() + knobPitch, knobTop, knobWidth, knobHeight);
    airAbsorptionKnob.setBounds (widthKnob.getX() + knobPitch, knobTop, knobWidth, knobHeight);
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
        g.drawText (text,
                    juce::Rectangle<float> (r.getX() - captionWiden, r.getY() - captionAbove,
                                            r.getWidth() + 2 * captionWiden, r.getHeight()),
                    juce::Justification::centred, false);
    }
    const auto air = airAbsorptionKnob.getBounds();
    g.drawFittedText ("AIR ABSORPTION", air.getX(), air.getY() - captionAbove, air.getWidth(),
                      air.getHeight(), juce::Justification::centred, 2, 1.0f);

    ZolDrawMethods::bottomBorder (g, {0, 0, w, dividerBottom});
    ZolDrawMethods::bevelUpSmall (g, {0, 0, w, h});
}
