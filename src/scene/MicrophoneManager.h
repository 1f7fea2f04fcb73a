#pragma once

#include "framework/AsyncParameterListener.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"

#include <atomic>

class PluginParameters;
class MorphingSetting;
struct RoomSetupRenderBuffer;

/** A group's microphones: follows the group's microphone set-up and the position-morphing switch,
    renders every capsule's virtual microphones into the render buffer, and keeps the group's mixer at
    one channel per capsule with pans that match the capsules' channel tags. */
class MicrophoneManager : public AsyncParameterListener, public juce::ChangeListener
{
public:
    /** Starts with the default array, marked as needing a render, and registers with the settings. */
    MicrophoneManager (PluginParameters& groupParameters, MorphingSetting& settings);
    ~MicrophoneManager() override;

    /** Message thread: reads the stored array when it changed, or takes note of the user's mixer values
        when only the mixer changed. */
    void handleParameterChange() override;

    /** Message thread: the position-morphing switch changed. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    bool needsRender() const noexcept { return microphoneChanged.load(); }

    /** Renders the microphones into the buffer and writes the group's mixer back. Called by the
        pipeline with the buffer's write lock held. */
    void renderMicrophoneSetup (RoomSetupRenderBuffer* target);

    /** The pan a capsule's channel takes from its tag: left, right, or centre for any other tag. */
    static float getPanForChannelTag (int channelTag);

private:
    void renderVirtualMicrophones();
    void updateMixer();
    bool mixerStillHoldsPansOfPreviousArray (const MicrophoneMixerParameters& stored) const;

    PluginParameters& parameters;
    MorphingSetting& settings;
    MicrophoneArray microphoneArray = MicrophoneArray::createDefault();
    RoomSetupRenderBuffer* buffer = nullptr;
    juce::CriticalSection bufferLock;
    MicrophoneMixerParameters mixer;
    /** The array of the last render; starts without capsules, so the first render sets every pan. */
    MicrophoneArray previousArray;
    /** The mixer values that belong to previousArray: as the last render wrote them or the user set
        them since. A technique change in the editor keeps these pans, so the pans of re-tagged capsules
        are reset; a restore brings an array and its own saved mixer together, whose pans are kept. */
    MicrophoneMixerParameters mixerOfPreviousArray;
    /** The stored value microphoneArray was read from; the default array is what the empty value gives. */
    juce::var lastArrayValue;
    std::atomic<bool> microphoneChanged{true};
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE (MicrophoneManager)
};
