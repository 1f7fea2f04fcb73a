#include "rooms/ZolRooms.h"

#include "rooms/Cathedral.h"
#include "rooms/Chamber.h"
#include "rooms/Church.h"
#include "rooms/ConcertHallA.h"
#include "rooms/ConcertHallB.h"
#include "rooms/FreeField.h"
#include "rooms/Opera.h"
#include "rooms/ScoringStageA.h"
#include "rooms/ScoringStageB.h"
#include "rooms/Studio.h"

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
    for (const auto* room : chooserOrder)
        if (room->getID() == roomCode)
            return *room;
    return ZolConcertHallA::instance;
}
