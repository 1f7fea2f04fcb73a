/*
 * Builds and lays out the EARLY REFL module of one plugin instance: a level fader, an on/off
 * button and a DIFFUSE switch. Each widget is tied to a value through one ParameterBinding, and
 * the attachments are created in the constructor's initialiser list. The on button writes the
 * earlyReflectionsOn field inside the Setup value, not a parameter of its own. Once the widgets
 * are visible, the binding is refreshed so that they show the stored values. paint then draws the
 * headline, the bevel and the DIFFUSE caption beside the switch.
 */
#include "ui/panels/EarlyReflectionControls.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolFont.h"
#include "ui/panels/DirectSignalControls.h"
#include "ui/panels/ModuleFader.h"

namespace
{
// Top-left corner of the DIFFUSE switch; resized moves the switch here and keeps its own size.
constexpr int switchX = 2, switchY = 60;
}

EarlyReflectionControls::EarlyReflectionControls (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance),
      binding (context, ParameterBinding::Target::instance (instance), {&ZOL::RoomSimulator::Setup}),
      level (binding, ZOL::RoomSimulator::EarlyReflectionsLevel, levelFader, ModuleFader::stepDb),
      diffuse (binding, ZOL::RoomSimulator::RemoveTransients, diffuseSwitch),
      on (binding, ZOL::RoomSimulator::Setup, onOffButton, &RoomSimulatorSetup::earlyReflectionsOn)
{
    onOffButton.setButtonText ({});
    addAndMakeVisible (onOffButton);

    ModuleFader::setUp (levelFader);
    addAndMakeVisible (levelFader);

    diffuseSwitch.setButtonText ({});
    addAndMakeVisible (diffuseSwitch);
    // The refresh runs last, after every widget is set up and visible, so the first stored values
    // land on finished controls.
    binding.refreshNow();
}

EarlyReflectionControls::~EarlyReflectionControls() = default;

void EarlyReflectionControls::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    ZolDrawMethods::moduleHeadline (g, "EARLY REFL", bounds, true);
    ZolDrawMethods::bevelUpSmall (g, bounds);
    g.setColour (ZolColours::moduleTextColour);
    g.setFont (ZolFont::withHeight (14.0f));
    // The caption starts right of the switch and uses the same gap, drop and height constants as
    // DirectSignalControls.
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
