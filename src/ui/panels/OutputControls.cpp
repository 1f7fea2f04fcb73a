/*
 * Builds the OUTPUT module: a fader bound to the instance's output gain and two meters fed by a
 * timer-driven level listener. The constructor styles and shows the controls, then connects the
 * listener to the instance's metering manager; from then on each tick copies the channel 0 and
 * channel 1 levels onto the left and right meters.
 */
#include "ui/panels/OutputControls.h"
#include "parameters/ZolPluginParameters.h"
#include "ui/theme/ZolDrawMethods.h"
#include "ui/panels/ModuleFader.h"

OutputControls::LevelUpdater::LevelUpdater (LevelMeterComponent& left, LevelMeterComponent& right)
    : LevelListener (ZOL::Metering::OutputLevel), leftMeter (&left), rightMeter (&right)
{
    startTimer (periodMs);
}

OutputControls::LevelUpdater::~LevelUpdater()
{
    // Stopped before the members go, so no tick reaches the meters afterwards.
    stopTimer();
}

void OutputControls::LevelUpdater::levelChanged()
{
    // getLevelInDecibels() gives the floor when unlinked or without a new block.
    leftMeter->setLevel (getLevelInDecibels (0));
    rightMeter->setLevel (getLevelInDecibels (1));
}

OutputControls::OutputControls (EditorContext& context, PluginInstance& instance)
    : PluginInstanceComponent (instance),
      binding (context, ParameterBinding::Target::instance (instance), {}),
      gain (binding, ZOL::PluginInstance::OutputGain, gainFader, ModuleFader::stepDb),
      levelUpdater (leftMeter, rightMeter)
{
    ModuleFader::setUp (gainFader);
    addAndMakeVisible (gainFader);
    addAndMakeVisible (leftMeter);
    addAndMakeVisible (rightMeter);

    // Linking makes the instance's chain measure its output; without a broadcaster the meters stay dark.
    instance.getParameters().getMeteringManager().connectListener (&levelUpdater);
}

OutputControls::~OutputControls() = default;

void OutputControls::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    ZolDrawMethods::moduleHeadline (g, "OUTPUT", bounds, false);
    ZolDrawMethods::bevelUpSmall (g, bounds);
}

void OutputControls::resized()
{
    gainFader.setBounds (2, ModuleFader::top, ModuleFader::width, ModuleFader::height);
    // The meters keep their own size and only their corner is set: with the fader at x 2 and 46
    // wide, the left meter starts at x 50, and the right one 2 past the left one's right edge.
    leftMeter.setTopLeftPosition (gainFader.getRight() + meterGap, meterTop);
    rightMeter.setTopLeftPosition (leftMeter.getRight() + meterGap, meterTop);
}
