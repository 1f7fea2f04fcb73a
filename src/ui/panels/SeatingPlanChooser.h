#pragma once

#include "rooms/SeatingPlanPreset.h"
#include "rooms/ZolRoom.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/ZolGallery.h"

/** The seating gallery: the plans the selected group's room can hold; shows and writes the group's
    plan. A room that cannot hold the stored plan shows "None" and leaves the plan stored, so that a
    room change never changes it. Message thread. */
class SeatingPlanChooser : public ZolGallery, public ZolGalleryModel
{
public:
    explicit SeatingPlanChooser (EditorContext& context);
    ~SeatingPlanChooser() override;

    int getNumElements() override;
    int getElementID (int index) override;
    juce::String getElementName (int index) override;
    void selectionChanged (int index) override;

    /** The plans a room can hold, in id order. */
    static juce::Array<SeatingPlanPreset*> plansFor (const ZolRoom& room);

private:
    void refresh();

    const ZolRoom* currentRoom = nullptr;
    juce::Array<SeatingPlanPreset*> availablePlans;
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SeatingPlanChooser)
};
