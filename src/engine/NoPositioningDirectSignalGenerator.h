#pragma once

#include "dsp/RampTarget.h"
#include "engine/DirectSignalGeneratorBase.h"

/** The unpositioned direct signal: the instance's input times the direct gain, straight to the output,
    past the microphones. */
class NoPositioningDirectSignalGenerator : public DirectSignalGeneratorBase
{
public:
    NoPositioningDirectSignalGenerator() = default;

    void initialize() override;
    void releaseResources() override;
    void initializeRenderSetup (const SoundSourceRenderBuffer&) override { releaseResources(); }
    void handleNewRenderFrame (const SoundSourceRenderBuffer&) override {}
    void setGain (float newGain) override { gainTarget.set (newGain); }

    void process (juce::AudioBuffer<float>& input, RoomSimulatorInputRouter& router, MicrophoneMixer& mixer,
                  juce::AudioBuffer<float>& output, int numSamples) override;

private:
    SmoothValue gain{};
    RampTarget gainTarget;
};
