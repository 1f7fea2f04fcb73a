/*
 * Runs an instance's stages on two channels. Mono input is widened, the input is captured for
 * offset detection, and an instance bypass wraps everything. The input offset is applied in place,
 * a prelisten bypass wraps the room simulator, then output gain follows and peaks are published.
 * The stages list gives the order in which configuration and initialisation reach them.
 */
#include "engine/ZolAudioSignalPath.h"

#include "parameters/ZolPluginParameters.h"

ZolAudioSignalPath::ZolAudioSignalPath (PluginParameters& parameters, GroupEnvironment* environment)
    : instanceSet (parameters), inputOffset (parameters), inputOffsetDetector (parameters),
      roomSimulator (parameters, environment), outputGain (parameters, environment),
      outputLevel (ZOL::Metering::OutputLevel)
{
    // The offset detector is not in this list: it is initialised separately and releaseAll does
    // not reach it.
    for (auto* stage :
         std::initializer_list<AudioProcessingComponent*>{&channelConverter, &instanceBypasser, &inputOffset,
                                                          &prelistenBypasser, &roomSimulator, &outputGain})
        stages.add (stage);

    for (int id : {ZOL::PluginInstance::Bypass.id, ZOL::InputOffset::Prelisten.id})
        watch (id);
    // Called once so both switches match the stored values before the first block.
    handleParameterChange();
    instanceSet.addListener (this);
    instanceSet.getMeteringManager().addBroadcaster (&outputLevel);
}

ZolAudioSignalPath::~ZolAudioSignalPath()
{
    // Removed in the destructor so the metering manager no longer refers to outputLevel.
    instanceSet.getMeteringManager().removeBroadcaster (&outputLevel);
}

void ZolAudioSignalPath::initialize()
{
    // Every stage holds the configuration before the first one initialises.
    for (auto* stage : stages)
        stage->configuration = configuration;
    for (auto* stage : stages)
        stage->initialize();

    inputOffsetDetector.initialize (configuration);
}

void ZolAudioSignalPath::releaseResources()
{
    stages.releaseAll();
}

void ZolAudioSignalPath::bringUpToDate()
{
    // The path's own pending changes are delivered first, then those of the input offset, output
    // gain and room simulator.
    timerCallback();
    inputOffset.timerCallback();
    outputGain.bringUpToDate();
    roomSimulator.bringUpToDate();
}

void ZolAudioSignalPath::handleParameterChange()
{
    instanceBypasser.setBypassed (instanceSet.getValue<bool> (ZOL::PluginInstance::Bypass));
    prelistenBypasser.setBypassed (instanceSet.getValue<bool> (ZOL::InputOffset::Prelisten));
}

void ZolAudioSignalPath::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                  int numSamples)
{
    // Every stage works on two channels; the processor accepts only layouts that give them.
    if (input.getNumChannels() < 2 || output.getNumChannels() < 2 || numSamples < 1)
        return;

    // A mono input fills channel 1 from channel 0.
    if (configuration.getNumInputChannels() == 1)
        input.copyFrom (1, 0, input, 0, 0, numSamples);

    inputOffsetDetector.captureInput (input, numSamples);
    // The instance switch takes its copy before any processing and mixes after output gain, so its
    // dry signal skips every stage.
    instanceBypasser.inputSignal (input, numSamples);

    // In place; the stage skips itself while its own switch rests bypassed.
    inputOffset.process (input, input, numSamples);

    prelistenBypasser.inputSignal (input, numSamples);
    roomSimulator.process (input, output, numSamples);
    prelistenBypasser.outputSignal (output, numSamples);

    // Gain comes after the prelisten switch, so it applies to both its paths.
    outputGain.applyGain (output, numSamples);
    instanceBypasser.outputSignal (output, numSamples);

    // Peaks are taken after the instance switch, from the signal the host receives.
    outputLevel.publishPeaks (output, numSamples);
}
