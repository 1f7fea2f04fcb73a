#pragma once

#include "engine/RoomRenderComponent.h"
#include "framework/AudioProcessingComponent.h"
#include "scene/RoomSimulatorRouting.h"

/** Forms one room input per active routing from the instance's two channels. A routing that takes
    exactly one channel whole reads that channel itself, so a hard-left/hard-right source pair costs
    no copies. */
class RoomSimulatorInputRouter : public AudioProcessingComponent, public RoomRenderComponent
{
public:
    RoomSimulatorInputRouter() = default;

    /** Processing suspended: room inputs of one configured block. */
    void initialize() override;

    /** Room simulator silent: takes the frame's routing. */
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame) override;

    /** Audio thread: remembers the input and mixes the routings that need it. */
    void routeInput (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    /** Audio thread, after routeInput: the signal of active routing i for this block. */
    const float* getRoomInput (int routingIndex) const noexcept;

    /** The microphone that active routing i feeds; -1 for an index that does not exist. */
    int getMicrophoneIndex (int routingIndex) const noexcept;

    int getNumRoutings() const noexcept { return routing.activeRoutings.size(); }

private:
    enum class Source
    {
        left,
        right,
        mixed
    };
    static Source sourceOf (const ActiveRouting& r) noexcept;
    void sizeRoomInputs (int numChannels);

    RoomSimulatorRouting routing;
    juce::AudioBuffer<float> roomInputs{1, 0};
    const juce::AudioBuffer<float>* input = nullptr;
};
