#include "ui/panels/OutputControls.h"
#include "processor/ZolPluginParameters.h"
#include "ui/ParameterWatch.h"
#include "ui/ZolDrawMethods.h"
#include "ui/panels/ModuleFader.h"

OutputControls::LevelUpdater::LevelUpdater (LevelMeterComponent& left, LevelMeterComponent& right)
    : LevelListener (ZOL::Metering::OutputLevel), leftMeter (&left), rightMeter (&right)
{
    startTimer (periodMs);
}

OutputControls::LevelUpdater::~LevelUpdater()
{
    stopTimer();
}

void OutputControls::LevelUpdater::levelChanged()
{
    // getLevelInDecibels() gives the floor when unlinked or without a new block.
    leftMeter->setLevel (getLevelInDecibels (0));
    rightMeter->setLevel (getLevelInDecibels (1));
}

OutputControls::OutputControls (PluginInstance& instance)
    : PluginInstanceComponent (instance), gainWriter (parameters, ZOL::PluginInstance::OutputGain),
      levelUpdater (leftMeter, rightMeter)
{
    ModuleFader::setUp (gainFader, *this);
    addAndMakeVisible (gainFader);
    addAndMakeVisible (leftMeter);
    addAndMakeVisible (rightMeter);

    parameterIds.add (ZOL::PluginInstance::OutputGain.id);
    handleParameterChange();
    parameters.addListener (this);

    // Linking makes the instance's chain measure its output; without a broadcaster the meters stay dark.
    parameters.getMeteringManager().connectListener (&levelUpdater);
}

OutputControls::~OutputControls()
{
    stopWatching (*this, parameters);
}

void OutputControls::handleParameterChange()
{
    gainFader.setValue (parameters.getValue<double> (ZOL::PluginInstance::OutputGain),
                        juce::dontSendNotification);
}

void OutputControls::sliderValueChanged (juce::Slider* slider)
{
    if (slider == &gainFader)
        gainWriter.write (gainFader.getValue());
}

void OutputControls::sliderDragStarted (juce::Slider* slider)
{
    if (slider == &gainFader)
        gainWriter.dragStarted();
}

void OutputControls::sliderDragEnded (juce::Slider* slider)
{
    if (slider == &gainFader)
        gainWriter.dragEnded();
}

void OutputControls::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    ZolDrawMethods::moduleHeadline (g, "OUTPUT", bounds, false);
    ZolDrawMethods::bevelUpSmall (g, bounds);
}

void OutputControls::resized()
{
    gainFader.setBounds (2, ModuleFader::top, ModuleFader::width, ModuleFader::height);
    leftMeter.setTopLeftPosition (gainFader.getRight() + meterGap, meterTop);
    rightMeter.setTopLeftPosition (leftMeter.getRight() + meterGap, meterTop);
}
