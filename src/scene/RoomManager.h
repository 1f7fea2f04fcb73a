#pragma once

#include "framework/AsyncParameterListener.h"

#include <atomic>

class PluginParameters;
class ZolRoom;
struct RoomSetupRenderBuffer;

/** A group's room: follows the group's room parameter and renders the room's geometry and image-room
    tree into the group's render buffer. */
class RoomManager : public AsyncParameterListener
{
public:
    /** The image-room tree goes up to second-order reflections. */
    static constexpr int maxReflectionOrder = 2;

    /** Starts with Concert Hall A, marked as needing a render. */
    explicit RoomManager (PluginParameters& groupParameters);

    /** Message thread: maps the stored room code to a room; an unknown code gives Concert Hall A. */
    void handleParameterChange() override;

    bool needsRender() const noexcept { return roomChanged.load(); }

    /** Renders the room into the buffer. Called by the pipeline with the buffer's write lock held. */
    void renderRoom (RoomSetupRenderBuffer* target);

private:
    PluginParameters& parameters;
    const ZolRoom* room;
    RoomSetupRenderBuffer* buffer = nullptr;
    juce::CriticalSection bufferLock;
    std::atomic<bool> roomChanged{true};
    juce::CriticalSection stateLock;

    JUCE_DECLARE_NON_COPYABLE (RoomManager)
};
