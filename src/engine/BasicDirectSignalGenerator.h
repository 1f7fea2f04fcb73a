#pragma once

#include "engine/DirectSignalGeneratorBase.h"
#include "engine/MultiChannelAudioProcessingComponent.h"
#include "engine/SingleChannelDirectSignalGenerator.h"

/** The positioned direct signal: one delayed, weighted copy of each routing's room input in the buffer
    of that routing's microphone. Child i serves active routing i. */
class BasicDirectSignalGenerator : public DirectSignalGeneratorBase
{
public:
    BasicDirectSignalGenerator() = default;

    void initialize() override;
    void releaseResources() override;

    /** Room simulator silent: one child per render set, then the frame's values. */
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame) override;

    /** Message thread: every child's delay and gain from the frame. */
    void handleNewRenderFrame (const SoundSourceRenderBuffer& frame) override;

    void setGain (float gain) override;

    void process (juce::AudioBuffer<float>& input, RoomSimulatorInputRouter& router, MicrophoneMixer& mixer,
                  juce::AudioBuffer<float>& output, int numSamples) override;

    int getNumChildren() const noexcept { return children.size(); }
    SingleChannelDirectSignalGenerator& getChild (int i) const noexcept { return children[i]; }

private:
    MultiChannelAudioProcessingComponent<SingleChannelDirectSignalGenerator> children;
};
