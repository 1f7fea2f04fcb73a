#include "ui/panels/DirectSignalControls.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/panels/ModuleFader.h"

namespace
{
constexpr int switchX = 2, switchY = 60;
}

DirectSignalControls::DirectSignalControls (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance), binding (context, ParameterBinding::Target::instance (instance),
                                                   {&ZOL::RoomSimulator::Setup}, [this] { refresh(); }),
      level (binding, ZOL::RoomSimulator::DirectSignalLevel, levelFader, ModuleFader::stepDb)
{
    ModuleFader::setUp (levelFader);
    addAndMakeVisible (levelFader);

    positionSwitch.addListener (this);
    positionSwitch.setButtonText ({});
    positionSwitch.setClickingTogglesState (true);
    addAndMakeVisible (positionSwitch);

    onOffButton.setButtonText ({});
    onOffButton.setClickingTogglesState (true);
    onOffButton.addListener (this);
    addAndMakeVisible (onOffButton);
}

DirectSignalControls::~DirectSignalControls() = default;

void DirectSignalControls::refresh()
{
    setup.loadFromVar (binding.getValue<juce::var> (ZOL::RoomSimulator::Setup));
    positionSwitch.setToggleState (setup.directSignalPositioning, juce::dontSendNotification);
    onOffButton.setToggleState (setup.directSignalOn, juce::dontSendNotification);
}

void DirectSignalControls::buttonClicked (juce::Button* button)
{
    // Only the clicked switch changes: the module's copy may be older than what the stage, a preset or
    // another editor stored.
    const bool on = onOffButton.getToggleState(), positioned = positionSwitch.getToggleState();
    if (button == &onOffButton)
        setup = binding.update (ZOL::RoomSimulator::Setup, setup,
                                [on] (RoomSimulatorSetup& stored) { stored.directSignalOn = on; });
    else if (button == &positionSwitch)
        setup = binding.update (ZOL::RoomSimulator::Setup, setup,
                                [positioned] (RoomSimulatorSetup& stored)
                                { stored.directSignalPositioning = positioned; });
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
