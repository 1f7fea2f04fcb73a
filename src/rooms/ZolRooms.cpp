/*
 * Keeps the ten room singletons in one fixed table whose order is the chooser's. getRooms copies
 * that order out and getRoomForID searches it by code, so an entry added here is both listed and
 * found.
 */
#include "rooms/ZolRooms.h"

#include "rooms/ZolCathedral.h"
#include "rooms/ZolChamber.h"
#include "rooms/ZolChurch.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolConcertHallB.h"
#include "rooms/ZolFreeField.h"
#include "rooms/ZolOpera.h"
#include "rooms/ZolScoringStageA.h"
#include "rooms/ZolScoringStageB.h"
#include "rooms/ZolStudio.h"

namespace
{
const ZolRoom* const chooserOrder[] = {
    &ZolConcertHallA::instance,  &ZolConcertHallB::instance, &ZolScoringStageA::instance,
    &ZolScoringStageB::instance, &ZolStudio::instance,       &ZolChamber::instance,
    &ZolOpera::instance,         &ZolChurch::instance,       &ZolCathedral::instance,
    &ZolFreeField::instance,
};
} // namespace

void ZolRooms::getRooms (juce::Array<const ZolRoom*>& rooms)
{
    for (const auto* room : chooserOrder)
        rooms.add (room);
}

const ZolRoom& ZolRooms::getRoomForID (int roomCode)
{
    // A linear search compared by getID, so if two rooms shared a code the later one could never
    // be returned.
    for (const auto* room : chooserOrder)
        if (room->getID() == roomCode)
            return *room;
    return ZolConcertHallA::instance;
}
