#pragma once

#include "dsp/StaticDelay.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/PluginParameters.h"

// Stand-ins for the chain stages that are not built yet. Each has the interface the chain uses and the
// delay the real stage will have; the issue that builds a stage replaces its stand-in here and in
// ZolAudioSignalPath.

/** Stands in for RoomSimulator: delays both channels by the 192 samples its air-absorption stage will. */
class RoomSimulatorStandIn : public AudioProcessingComponent
{
public:
    static constexpr int latency = 192;

    explicit RoomSimulatorStandIn (PluginParameters&) {}

    void initialize() override
    {
        for (auto& d : delays)
            d.setup (latency, StaticDelay::ringLengthFor (
                                  latency, juce::jmax (1, configuration.getMaximumBlockSize())));
    }

    void releaseResources() override
    {
        for (auto& d : delays)
            d.reset();
    }

    void process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples) override
    {
        for (int ch = 0; ch < 2; ++ch)
            delays[ch].process (input.getReadPointer (ch), output.getWritePointer (ch), numSamples);
    }

private:
    StaticDelay delays[2];
};
