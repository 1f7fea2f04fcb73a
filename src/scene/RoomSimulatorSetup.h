#pragma once

#include <juce_core/juce_core.h>

class PluginParameters;

/** Which parts of an instance's room simulation run. */
struct RoomSimulatorSetup
{
    static constexpr size_t blockSize = 11;

    bool directSignalOn = true;
    /** Off: the direct signal ignores the source-to-microphone geometry. */
    bool directSignalPositioning = true;
    bool earlyReflectionsOn = true;
    /** Handed to each room's reverb set-up; a change of it counts as a structural change. */
    double reverbSetupValue = 0.0;

    void readFromPluginParameters (PluginParameters& set);

    /** Always notifies. */
    void writeToPluginParameters (PluginParameters& set) const;

    juce::var toVar() const;

    /** An empty value (or one that is not a byte block) gives {on, on, on, 0}; a block that ends early reads
     * the rest as off and 0. */
    void loadFromVar (const juce::var& value);

    bool operator== (const RoomSimulatorSetup& o) const
    {
        return directSignalOn == o.directSignalOn && directSignalPositioning == o.directSignalPositioning
               && earlyReflectionsOn == o.earlyReflectionsOn && reverbSetupValue == o.reverbSetupValue;
    }
    bool operator!= (const RoomSimulatorSetup& o) const { return !(*this == o); }
};
