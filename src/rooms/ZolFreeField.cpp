/*
 * Describes Free Field, a room with no surfaces: empty geometry, a black stage picture drawn
 * rather than decoded, an embedded icon and a description.
 */
#include "rooms/ZolFreeField.h"

#include <BinaryData.h>

namespace
{
/** Free Field has no walls to show: the stage lies on plain black. */
class FreeFieldImage : public ZolRoomImage
{
public:
    void paint (juce::Graphics& g, int, int, double, const StageDimensions&) override
    {
        g.fillAll (juce::Colours::black);
    }
    // Repeats the room's code instead of asking the room, so it must stay equal to
    // ZolFreeField::getID.
    int getRoomID() override { return fourCC ("FrFi"); }
};
} // namespace

const ZolFreeField ZolFreeField::instance;

RoomGeometry ZolFreeField::getRoomGeometry() const
{
    // An empty geometry with no surfaces.
    return {};
}

std::unique_ptr<ZolRoomImage> ZolFreeField::createImage() const
{
    return std::make_unique<FreeFieldImage>();
}

juce::Image ZolFreeField::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::FreeFieldIcon_png,
                                            (size_t) BinaryData::FreeFieldIcon_pngSize);
}

const char* ZolFreeField::getDescription() const
{
    return "Reverb Time: 0.0s\nPredelay: 0ms\nStage Size: 50m x 50m";
}
