#pragma once

#include "scene/MicrophoneArray.h"
#include "geometry/RoomGeometry.h"
#include "scene/VirtualMicrophone.h"
#include "scene/VirtualRoomTree.h"

#include <memory>

class ZolRoom;

/** The published scene of one instance group: the room's geometry, its image-room tree and the virtual
    microphones of every capsule. The group's render pipeline owns it and writes it under the write
    lock; the instances' frame builders read it under the read lock. Between renders it always holds a
    complete scene of one room and one microphone array. */
struct RoomSetupRenderBuffer
{
    using VirtualMicrophoneLists = juce::Array<juce::Array<VirtualMicrophone>>;

    // Declared first so that it goes last.
    juce::ReadWriteLock lock;

    /** The room the scene was rendered for; null before the first render. */
    const ZolRoom* room = nullptr;
    /** The array the virtual microphones were made from. */
    std::unique_ptr<MicrophoneArray> microphoneArray;
    std::unique_ptr<RoomGeometry> geometry;
    std::unique_ptr<VirtualRoomTree> tree;
    /** One list per capsule in capsule order, each of numImageRooms entries sorted by reflectionCount. */
    std::unique_ptr<VirtualMicrophoneLists> virtualMicrophones;

    /** Image rooms of the tree, the real room included. */
    int numImageRooms = 0;
    int maxOrder = 0;
    /** The position-morphing switch at the time of the last render. */
    bool erMorphing = false;
};
