#pragma once

class PluginParameters;

/** The input offset in force: how much louder the left channel is than the right (dB; positive
    attenuates the left channel, negative the right) and how much later the right channel arrives
    (ms; positive delays the left channel, negative the right). */
struct InputOffsetParameters
{
    float gainOffset = 0.0f;
    float delayOffset = 0.0f;

    /** Reads ZOL::InputOffset::GainOffsetLR and ZOL::InputOffset::DelayOffsetLR; a value the set does
        not hold reads as 0. Not on the audio thread. */
    void readFromPluginParameters (const PluginParameters& set);
};
