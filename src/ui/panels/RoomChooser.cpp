/*
 * Turns the room catalogue into a gallery model and keeps the gallery on the selected group's
 * room. A change of the group's RoomID calls refresh, which selects that room. A user's pick comes
 * back through selectionChanged and is written to the group only when it differs from the stored
 * id.
 */
#include "ui/panels/RoomChooser.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolRooms.h"

namespace
{
juce::Array<const ZolRoom*> allRooms()
{
    juce::Array<const ZolRoom*> rooms;
    ZolRooms::getRooms (rooms);
    return rooms;
}

juce::String textOf (const char* text)
{
    // A room without a name or description gives an empty string instead of a string built from
    // null.
    return text != nullptr ? juce::String (text) : juce::String();
}
} // namespace

RoomChooser::RoomChooser (EditorContext& context)
    : ZolGallery (static_cast<ZolGalleryModel&> (*this)), rooms (allRooms()),
      binding (context, ParameterBinding::Target::selectedGroup(), {&ZOL::Room::RoomID},
               [this] { refresh(); })
{
    updateGallery();
}

RoomChooser::~RoomChooser() = default;

int RoomChooser::getNumElements()
{
    return rooms.size();
}

int RoomChooser::getElementID (int index)
{
    auto* room = roomAt (index);
    // roomAt gives null for an index outside the list, so such an index yields id 0 here and empty
    // texts and icon below.
    return room != nullptr ? room->getID() : 0;
}

juce::String RoomChooser::getElementName (int index)
{
    auto* room = roomAt (index);
    return room != nullptr ? textOf (room->getName()) : juce::String();
}

juce::String RoomChooser::getElementDescription (int index)
{
    auto* room = roomAt (index);
    return room != nullptr ? textOf (room->getDescription()) : juce::String();
}

juce::Image RoomChooser::getIcon (int index)
{
    auto* room = roomAt (index);
    return room != nullptr ? room->getIcon() : juce::Image();
}

void RoomChooser::selectionChanged (int index)
{
    // While it follows the group the gallery writes nothing back.
    if (binding.isRefreshing() || roomAt (index) == nullptr)
        return;
    // Writing only on a real difference keeps a reselection of the shown room from writing the
    // group again.
    const int code = roomAt (index)->getID();
    if (binding.getValue<int> (ZOL::Room::RoomID) != code)
        binding.setValue (ZOL::Room::RoomID, code);
}

void RoomChooser::refresh()
{
    // 0 means no room was ever chosen: Concert Hall A, shown but not written.
    const int code = binding.getValue<int> (ZOL::Room::RoomID);
    // The fallback is only selected: the binding is refreshing then, so selectionChanged writes
    // nothing.
    select (code != 0 ? code : ZolConcertHallA::instance.getID());
}
