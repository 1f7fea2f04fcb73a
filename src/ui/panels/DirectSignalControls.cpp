/*
 * Sets up one instance's DIRECT SIGNAL module: a level fader attached to the level parameter, and
 * an on/off button and position switch each attached to one field of the room simulator's Setup
 * value, all through one binding on the instance. The constructor configures the controls, then
 * calls refreshNow() so they show the current values at once. paint() draws the headline, the
 * POSITION caption beside the switch and the bevel; resized() places the three controls.
 */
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
    : PluginInstanceComponent (instance),
      binding (context, ParameterBinding::Target::instance (instance), {&ZOL::RoomSimulator::Setup}),
      level (binding, ZOL::RoomSimulator::DirectSignalLevel, levelFader, ModuleFader::stepDb),
      on (binding, ZOL::RoomSimulator::Setup, onOffButton, &RoomSimulatorSetup::directSignalOn),
      positioned (binding, ZOL::RoomSimulator::Setup, positionSwitch,
                  &RoomSimulatorSetup::directSignalPositioning)
{
    ModuleFader::setUp (levelFader);
    addAndMakeVisible (levelFader);

    // No text on the switch: paint() draws its caption beside it.
    positionSwitch.setButtonText ({});
    addAndMakeVisible (positionSwitch);

    onOffButton.setButtonText ({});
    addAndMakeVisible (onOffButton);
    // Runs once every attached control is set up, so each shows its current value.
    binding.refreshNow();
}

DirectSignalControls::~DirectSignalControls() = default;

void DirectSignalControls::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    ZolDrawMethods::moduleHeadline (g, "DIRECT SIGNAL", bounds, true);
    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (14.0f));
    // The caption starts 4 px right of the switch and 3 px below its top, the 1 px offset plus the
    // 2 px text drop.
    g.drawText ("POSITION", positionSwitch.getRight() + captionGap, positionSwitch.getY() + 1 + textDrop,
                getWidth(), captionHeight, juce::Justification::topLeft, false);
    ZolDrawMethods::bevelUpSmall (g, bounds);
}

void DirectSignalControls::resized()
{
    onOffButton.setTopLeftPosition (0, 0);
    // The fader keeps ModuleFader's fixed size and sits 2 px in from the right edge.
    levelFader.setBounds (getWidth() - ModuleFader::width - 2, ModuleFader::top, ModuleFader::width,
                          ModuleFader::height);
    // The switch keeps its own size; only its position is set.
    positionSwitch.setBounds (switchX, switchY, positionSwitch.getWidth(), positionSwitch.getHeight());
}
