#include "ui/panels/DirectSignalControls.h"
#include "processor/ZolPluginParameters.h"
#include "ui/ParameterWatch.h"
#include "ui/ZolColours.h"
#include "ui/ZolDrawMethods.h"
#include "ui/ZolFont.h"
#include "ui/panels/ModuleFader.h"

namespace
{
constexpr int switchX = 2, switchY = 60;
}

DirectSignalControls::DirectSignalControls (PluginInstance& instance)
    : PluginInstanceComponent (instance), levelWriter (parameters, ZOL::RoomSimulator::DirectSignalLevel)
{
    ModuleFader::setUp (levelFader, *this);
    addAndMakeVisible (levelFader);

    positionSwitch.addListener (this);
    positionSwitch.setButtonText ({});
    positionSwitch.setClickingTogglesState (true);
    addAndMakeVisible (positionSwitch);

    onOffButton.setButtonText ({});
    onOffButton.setClickingTogglesState (true);
    onOffButton.addListener (this);
    addAndMakeVisible (onOffButton);

    parameterIds.addArray ({ZOL::RoomSimulator::Setup.id, ZOL::RoomSimulator::DirectSignalLevel.id});
    handleParameterChange();
    parameters.addListener (this);
}

DirectSignalControls::~DirectSignalControls()
{
    stopWatching (*this, parameters);
}

void DirectSignalControls::handleParameterChange()
{
    levelFader.setValue (parameters.getValue<double> (ZOL::RoomSimulator::DirectSignalLevel),
                         juce::dontSendNotification);
    setup.readFromPluginParameters (parameters);
    positionSwitch.setToggleState (setup.directSignalPositioning, juce::dontSendNotification);
    onOffButton.setToggleState (setup.directSignalOn, juce::dontSendNotification);
}

void DirectSignalControls::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &levelFader)
        levelWriter.write (levelFader.getValue());
}

void DirectSignalControls::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &levelFader)
        levelWriter.dragStarted();
}

void DirectSignalControls::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &levelFader)
        levelWriter.dragEnded();
}

void DirectSignalControls::buttonClicked (juce::Button* button)
{
    // Read first: the module's copy may be older than what the stage, a preset or another editor stored.
    setup.readFromPluginParameters (parameters);
    if (button == &onOffButton)
        setup.directSignalOn = onOffButton.getToggleState();
    else if (button == &positionSwitch)
        setup.directSignalPositioning = positionSwitch.getToggleState();
    else
        return;
    parameters.setValueFromEditor (ZOL::RoomSimulator::Setup, setup.toVar());
}

void DirectSignalControls::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    ZolDrawMethods::moduleHeadline (g, "DIRECT SIGNAL", bounds, true);
    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (14.0f));
    g.drawText ("POSITION", positionSwitch.getRight() + captionGap, positionSwitch.getY() + 1 + textDrop,
                getWidth(), captionHeight, juce::Justification::topLeft, false);
    ZolDrawMethods::bevelUpSmall (g, bounds);
}

void DirectSignalControls::resized()
{
    onOffButton.setTopLeftPosition (0, 0);
    levelFader.setBounds (getWidth() - ModuleFader::width - 2, ModuleFader::top, ModuleFader::width,
                          ModuleFader::height);
    positionSwitch.setBounds (switchX, switchY, positionSwitch.getWidth(), positionSwitch.getHeight());
}
