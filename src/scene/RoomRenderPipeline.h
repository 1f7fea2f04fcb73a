#pragma once

#include "scene/MicrophoneManager.h"
#include "scene/RoomManager.h"
#include "scene/RoomSetupRenderBuffer.h"
#include "scene/RoomSetupRenderListener.h"

/** The render pipeline of one instance group: re-renders the group's scene at most every 250 ms when
    its room, its microphones or the position-morphing switch changed, and tells the group's instances. */
class RoomRenderPipeline : private juce::Timer
{
public:
    static constexpr int periodMs = 250;

    /** Renders once at once (on the thread that builds the group), then every period on the message
        thread. */
    RoomRenderPipeline (PluginParameters& groupParameters, MorphingSetting& settings);

    /** Stops rendering and detaches every listener still listed, so none keeps the buffer. */
    ~RoomRenderPipeline() override;

    /** Message thread (or the building thread for the first render): renders what changed and raises
        every listener's newFrame. Does nothing when nothing changed. */
    void renderNextFrame();

    /** Message thread, or a thread holding it: takes the room's and the microphones' pending parameter
        changes at once and renders what they changed, so that a frame built next sees the group's
        current scene rather than the one of the last tick. */
    void bringUpToDate();

    /** Any thread: hands the listener this pipeline's buffer and lists it once. */
    void addListener (RoomSetupRenderListener* listener);

    /** Any thread: unlists the listener; its buffer pointer stays. */
    void removeListener (RoomSetupRenderListener* listener);

    int getNumListeners() const;

    RoomSetupRenderBuffer& getBuffer() noexcept { return buffer; }
    RoomManager& getRoomManager() noexcept { return roomManager; }
    MicrophoneManager& getMicrophoneManager() noexcept { return microphoneManager; }

private:
    void timerCallback() override;

    RoomSetupRenderBuffer buffer;
    RoomManager roomManager;
    MicrophoneManager microphoneManager;
    // Instances join and leave their group on host threads while the timer walks the list.
    juce::CriticalSection listenerLock;
    juce::Array<RoomSetupRenderListener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (RoomRenderPipeline)
};
