/*
 * Offers the seating plans the selected group's room can hold and keeps the gallery on the group's
 * plan. A change of the group's plan or room calls refresh, which rebuilds the list only when the
 * room changes and then selects the stored plan or None. A user's pick is written back through
 * selectionChanged.
 */
#include "ui/panels/SeatingPlanChooser.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRooms.h"
#include "rooms/ZolSeatingPlans.h"

namespace
{
// Matches the number of plans allPlans lists; refresh uses it to bound the stored plan before
// looking it up.
constexpr int numPlans = 7;

juce::Array<SeatingPlanPreset*> allPlans()
{
    using namespace ZolSeatingPlans;
    return {&None::instance,           &LargeOrchestra::instance, &MediumOrchestra::instance,
            &SmallOrchestra::instance, &OrchestraChoir::instance, &Choir::instance,
            &BigBand::instance};
}
} // namespace

SeatingPlanChooser::SeatingPlanChooser (EditorContext& context)
    : ZolGallery (static_cast<ZolGalleryModel&> (*this)), availablePlans (allPlans()),
      binding (context, ParameterBinding::Target::selectedGroup(),
               {&ZOL::Room::SeatingPlan, &ZOL::Room::RoomID}, [this] { refresh(); })
{
}

SeatingPlanChooser::~SeatingPlanChooser() = default;

juce::Array<SeatingPlanPreset*> SeatingPlanChooser::plansFor (const ZolRoom& room)
{
    juce::Array<SeatingPlanPreset*> plans;
    for (auto* plan : allPlans())
        if (room.canAccomodateSeating (*plan))
            plans.add (plan);
    return plans;
}

int SeatingPlanChooser::getNumElements()
{
    return availablePlans.size();
}

int SeatingPlanChooser::getElementID (int index)
{
    auto* plan = availablePlans[index];
    return plan != nullptr ? plan->getID() : 0;
}

juce::String SeatingPlanChooser::getElementName (int index)
{
    auto* plan = availablePlans[index];
    return plan != nullptr ? plan->getName() : juce::String();
}

void SeatingPlanChooser::selectionChanged (int index)
{
    // A shorter list moving the gallery while it follows the group is not the user's choice.
    if (binding.isRefreshing() || availablePlans[index] == nullptr)
        return;
    binding.setValue (ZOL::Room::SeatingPlan, availablePlans[index]->getID());
}

void SeatingPlanChooser::refresh()
{
    const int code = binding.getValue<int> (ZOL::Room::RoomID);
    const int plan = binding.getValue<int> (ZOL::Room::SeatingPlan);
    const auto& room = ZolRooms::getRoomForID (code);
    // Comparing the room object skips rebuilding the gallery when only the plan changed.
    if (currentRoom != &room)
    {
        currentRoom = &room;
        availablePlans = plansFor (room);
        updateGallery();
    }
    // A stored plan outside 0 to 6, or one the room cannot hold, shows None; the binding is
    // refreshing then, so selectionChanged writes nothing and the stored plan stays.
    const bool holdsPlan =
        plan >= 0 && plan < numPlans && room.canAccomodateSeating (ZolSeatingPlans::getPlanForID (plan));
    select (holdsPlan ? plan : ZolSeatingPlans::None::instance.getID());
}
