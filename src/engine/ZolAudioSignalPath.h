#pragma once

#include "framework/AudioProcessingComponent.h"
#include "framework/PluginParameters.h"

/** The instance's chain. Scaffold until the engine's stages exist: copies a mono input to both channels
    and delays both by the instance's reported latency. */
class ZolAudioSignalPath : public AudioProcessingComponent
{
public:
    static constexpr int delaySamples = 192;

    explicit ZolAudioSignalPath (PluginParameters& instanceParameters);

    void initialize() override;
    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override;
    void releaseResources() override;

private:
    PluginParameters& parameters;
    juce::AudioBuffer<float> delayBuffer { 2, delaySamples };
    int position = 0;
};
