#pragma once

#include "engine/GroupEnvironment.h"
#include "engine/MixerChannel.h"
#include "engine/RoomRenderComponent.h"
#include "framework/AsyncParameterListener.h"
#include "framework/AudioProcessingComponent.h"
#include "framework/PluginParameters.h"
#include "scene/MicrophoneMixerParameters.h"

/** Holds one signal buffer per microphone of the group and pans them into the stereo output with the
    group's mixer settings (gain, pan, solo, mute), every change ramped over 200 ms.

    The direct signal and the early reflections add into the microphone buffers; the room-simulator
    signal path runs the mix. */
class MicrophoneMixer : public AudioProcessingComponent,
                        public AsyncParameterListener,
                        public RoomRenderComponent
{
public:
    static constexpr double rampSeconds = 0.2;
    static constexpr double silenceDb = MixerChannelParameters::silenceDb;

    /** Message thread: starts on group 1 and its mixer value; the instance's group comes with the
        frames. setupLock is held by the parameter handler against a re-initialisation. */
    MicrophoneMixer (juce::CriticalSection& setupLock, GroupEnvironment* environment);
    ~MicrophoneMixer() override;

    /** Processing suspended: ramp lengths for the rate and microphone buffers of one configured block. */
    void initialize() override;

    /** Every ramp at its target. */
    void releaseResources() override;

    /** Message thread: reads the group's mixer value and publishes each microphone's gain targets. */
    void handleParameterChange() override;

    /** Message thread, room simulator silent: follows the frame's group and microphone count. */
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame) override;
    void handleNewRenderFrame (const SoundSourceRenderBuffer&) override {}

    /** Audio thread, before anything is added: clears the microphone buffers unless they are clear. */
    void clearMicrophoneBuffers() noexcept;

    /** Audio thread: microphone m's buffer for adding into; null for a microphone that does not exist. */
    float* getBufferForWriting (int microphone) noexcept;

    /** Audio thread: adds every microphone into output channels 0 and 1 through its gains. */
    void mixInto (juce::AudioBuffer<float>& output, int numSamples) noexcept;

    /** The left and right gains of a microphone with these settings (see
        MixerChannelParameters::calculateGains). */
    static void calculateGains (const MixerChannelParameters& p, float& left, float& right);

    int getNumMicrophones() const noexcept { return channels.size(); }
    int getGroupNumber() const noexcept { return groupNumber; }
    const MixerChannel& getChannel (int m) const { return *channels[m]; }
    const juce::AudioBuffer<float>& getMicrophoneBuffers() const noexcept { return microphoneBuffers; }

private:
    void setGroup (int group);
    void setNumMicrophones (int count);
    int rampLength() const;

    juce::CriticalSection& setupLock;
    GroupEnvironment* const environment;
    int groupNumber = 0;
    juce::OwnedArray<MixerChannel> channels;
    MicrophoneMixerParameters mixerParameters;
    juce::AudioBuffer<float> microphoneBuffers{1, 0};
    bool buffersClear = true;

    JUCE_DECLARE_NON_COPYABLE (MicrophoneMixer)
};
