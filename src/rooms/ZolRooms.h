#pragma once

#include "rooms/ZolRoom.h"

/** The room catalogue. Never instantiated. */
class ZolRooms
{
public:
    ZolRooms() = delete;

    /** Appends the ten rooms in chooser order to rooms, after whatever it already holds. */
    static void getRooms (juce::Array<const ZolRoom*>& rooms);

    /** The room of a stored room code; any code that names no room, 0 included, gives Concert Hall A. */
    static const ZolRoom& getRoomForID (int roomCode);
};
