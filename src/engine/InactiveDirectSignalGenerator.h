#pragma once

#include "engine/DirectSignalGeneratorBase.h"

/** No direct signal: the output is only cleared for the microphone mix. */
class InactiveDirectSignalGenerator : public DirectSignalGeneratorBase
{
public:
    void initializeRenderSetup (const SoundSourceRenderBuffer&) override {}
    void setGain (float) override {}

    void process (juce::AudioBuffer<float>&, RoomSimulatorInputRouter&, MicrophoneMixer&,
                  juce::AudioBuffer<float>& output, int) override
    {
        output.clear(); // does nothing while the buffer is marked clear
    }
};
