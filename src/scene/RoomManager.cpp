/*
 * Tracks a group's selected room and builds its geometry and image-room tree into the render
 * buffer. The parameter callback only swaps the room pointer and raises roomChanged. renderRoom,
 * called by the pipeline, copies the geometry and rebuilds the tree up to maxReflectionOrder.
 */
#include "scene/RoomManager.h"

#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolRooms.h"
#include "scene/RoomSetupRenderBuffer.h"

RoomManager::RoomManager (PluginParameters& groupParameters)
    : parameters (groupParameters), room (&ZolConcertHallA::instance)
{
    watch (ZOL::Room::RoomID.id);
    parameters.addListener (this);
}

void RoomManager::handleParameterChange()
{
    const auto* newRoom = &ZolRooms::getRoomForID (parameters.getValue<int> (ZOL::Room::RoomID));

    const juce::ScopedLock sl (stateLock);
    // Selecting the room already shown marks no render, so the tree is not rebuilt.
    if (newRoom == room)
        return;
    room = newRoom;
    roomChanged = true;
}

void RoomManager::renderRoom (RoomSetupRenderBuffer* target)
{
    {
        const juce::ScopedLock bl (bufferLock);
        buffer = target;
    }

    const juce::ScopedLock sl (stateLock);
    {
        const juce::ScopedLock bl (bufferLock);
        buffer->room = room;
        buffer->geometry = std::make_unique<RoomGeometry> (room->getRoomGeometry());
        buffer->maxOrder = maxReflectionOrder;

        int count = 0;
        // build reports the number of image rooms through count; the microphone render uses it to
        // size each capsule's list.
        buffer->tree = VirtualRoomTree::build (*buffer->geometry, buffer->maxOrder, count);
        buffer->numImageRooms = count;
    }
    roomChanged = false;
}
