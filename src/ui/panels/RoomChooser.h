#pragma once

#include "rooms/ZolRoom.h"
#include "ui/binding/ParameterBinding.h"
#include "ui/widgets/ZolGallery.h"

/** The room gallery: the ten rooms with icons and descriptions; shows and writes the selected group's
    room. The group's value is the truth, the gallery only shows it. Message thread. */
class RoomChooser : public ZolGallery, public ZolGalleryModel
{
public:
    explicit RoomChooser (EditorContext& context);
    ~RoomChooser() override;

    int getNumElements() override;
    int getElementID (int index) override;
    juce::String getElementName (int index) override;
    juce::String getElementDescription (int index) override;
    void selectionChanged (int index) override;
    bool galleryShouldDisplayIcons() override { return true; }
    juce::Image getIcon (int index) override;

private:
    void refresh();
    const ZolRoom* roomAt (int index) const { return rooms[index]; }

    juce::Array<const ZolRoom*> rooms;
    ParameterBinding binding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomChooser)
};
