#include "ui/panels/EarlyReflectionControls.h"
#include "processor/ZolPluginParameters.h"
#include "ui/ParameterWatch.h"
#include "ui/ZolColours.h"
#include "ui/ZolDrawMethods.h"
#include "ui/ZolFont.h"
#include "ui/panels/DirectSignalControls.h"
#include "ui/panels/ModuleFader.h"

namespace
{
constexpr int switchX = 2, switchY = 60;
}

EarlyReflectionControls::EarlyReflectionControls (PluginInstance& instance)
    : PluginInstanceComponent (instance), levelWriter (parameters, ZOL::RoomSimulator::EarlyReflectionsLevel)
{
    onOffButton.setButtonText ({});
    onOffButton.setClickingTogglesState (true);
    onOffButton.addListener (this);
    addAndMakeVisible (onOffButton);

    ModuleFader::setUp (levelFader, *this);
    addAndMakeVisible (levelFader);

    diffuseSwitch.setButtonText ({});
    diffuseSwitch.setClickingTogglesState (true);
    diffuseSwitch.addListener (this);
    addAndMakeVisible (diffuseSwitch);

    parameterIds.addArray ({ZOL::RoomSimulator::Setup.id, ZOL::RoomSimulator::EarlyReflectionsLevel.id,
                            ZOL::RoomSimulator::RemoveTransients.id});
    handleParameterChange();
    parameters.addListener (this);
}

EarlyReflectionControls::~EarlyReflectionControls()
{
    stopWatching (*this, parameters);
}

void EarlyReflectionControls::handleParameterChange()
{
    levelFader.setValue (parameters.getValue<double> (ZOL::RoomSimulator::EarlyReflectionsLevel),
                         juce::dontSendNotification);
    setup.readFromPluginParameters (parameters);
    onOffButton.setToggleState (setup.earlyReflectionsOn, juce::dontSendNotification);
    diffuseSwitch.setToggleState (parameters.getValue<bool> (ZOL::RoomSimulator::RemoveTransients),
                                  juce::dontSendNotification);
}

void EarlyReflectionControls::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &levelFader)
        levelWriter.write (levelFader.getValue());
}

void EarlyReflectionControls::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &levelFader)
        levelWriter.dragStarted();
}

void EarlyReflectionControls::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &levelFader)
        levelWriter.dragEnded();
}

void EarlyReflectionControls::buttonClicked (juce::Button* button)
{
    if (button == &onOffButton)
    {
        // Read first, so that the direct signal's flags stay as stored.
        setup.readFromPluginParameters (parameters);
        setup.earlyReflectionsOn = onOffButton.getToggleState();
        parameters.setValueFromEditor (ZOL::RoomSimulator::Setup, setup.toVar());
    }
    else if (button == &diffuseSwitch)
        parameters.setValueFromEditor (ZOL::RoomSimulator::RemoveTransients, diffuseSwitch.getToggleState());
}

void EarlyReflectionControls::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    ZolDrawMethods::moduleHeadline (g, "EARLY REFL", bounds, true);
    ZolDrawMethods::bevelUpSmall (g, bounds);
    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (14.0f));
    g.drawText ("DIFFUSE", diffuseSwitch.getRight() + DirectSignalControls::captionGap,
                diffuseSwitch.getY() + 1 + DirectSignalControls::textDrop, getWidth(),
                DirectSignalControls::captionHeight, juce::Justification::topLeft, false);
}

void EarlyReflectionControls::resized()
{
    onOffButton.setTopLeftPosition (0, 0);
    levelFader.setBounds (getWidth() - ModuleFader::width - 2, ModuleFader::top, ModuleFader::width,
                          ModuleFader::height);
    diffuseSwitch.setBounds (switchX, switchY, diffuseSwitch.getWidth(), diffuseSwitch.getHeight());
}
