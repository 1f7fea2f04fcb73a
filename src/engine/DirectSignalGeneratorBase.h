#pragma once

#include "engine/RoomRenderComponent.h"
#include "framework/AudioProcessingComponent.h"

class RoomSimulatorInputRouter;
class MicrophoneMixer;

/** One way of producing the direct signal, chosen at each render set-up. */
class DirectSignalGeneratorBase : public AudioProcessingComponent, public RoomRenderComponent
{
public:
    using AudioProcessingComponent::process;

    /** Audio thread: adds the direct sound into the microphone buffers or writes it into output; on
        return output holds only what this generator wrote. */
    virtual void process (juce::AudioBuffer<float>& input, RoomSimulatorInputRouter& router,
                          MicrophoneMixer& mixer, juce::AudioBuffer<float>& output, int numSamples) = 0;

    /** Audio thread at the start of a block, or with the room simulator silent: the instance's direct
        gain (its level and the group's dry/wet). */
    virtual void setGain (float gain) = 0;
};
