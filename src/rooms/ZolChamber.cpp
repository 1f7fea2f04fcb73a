/*
 * Describes the Chamber room: four walls, a ceiling and a floor over a four-sided plan 11.412 m
 * high. It also provides its picture, icon and description from embedded data, and a seating test
 * that refuses some plans. The geometry and picture are new objects on each call.
 */
#include "rooms/ZolChamber.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

// The one shared object of a class without fields.
const ZolChamber ZolChamber::instance;

RoomGeometry ZolChamber::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // Three points per wall: a top corner at z 10.234, the neighbouring top corner, then the first
    // corner at floor height −1.178. Walls 0 to 3 close the loop.
    rectangles.add (Rectangle3d ({-9.595f, -8.781f, 10.234f}, {9.768f, -9.803f, 10.234f},
                                 {-9.595f, -8.781f, -1.178f})); // 0 wall
    rectangles.add (Rectangle3d ({9.768f, -9.803f, 10.234f}, {8.463f, 17.786f, 10.234f},
                                 {9.768f, -9.803f, -1.178f})); // 1 wall
    rectangles.add (Rectangle3d ({8.463f, 17.786f, 10.234f}, {-9.652f, 17.032f, 10.234f},
                                 {8.463f, 17.786f, -1.178f})); // 2 wall
    rectangles.add (Rectangle3d ({-9.652f, 17.032f, 10.234f}, {-9.595f, -8.781f, 10.234f},
                                 {-9.652f, 17.032f, -1.178f})); // 3 wall
    juce::Array<Polygon> polygons;
    // The same four corners as the floor, listed in the opposite turning order.
    polygons.add (Polygon{
        // 4 ceiling
        {-9.595f, -8.781f, 10.234f},
        {-9.652f, 17.032f, 10.234f},
        {8.463f, 17.786f, 10.234f},
        {9.768f, -9.803f, 10.234f},
    });
    polygons.add (Polygon{
        // 5 floor
        {-9.652f, 17.032f, -1.178f},
        {-9.595f, -8.781f, -1.178f},
        {9.768f, -9.803f, -1.178f},
        {8.463f, 17.786f, -1.178f},
    });

    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolChamber::createImage() const
{
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::Chamber_png,
                                                   (size_t) BinaryData::Chamber_pngSize, getViewArea());
}

juce::Image ZolChamber::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::ChamberIcon_png,
                                            (size_t) BinaryData::ChamberIcon_pngSize);
}

const char* ZolChamber::getDescription() const
{
    return "Reverb Time: 1.2-1.6s\nPredelay: 50-70ms\nStage Size: 15.0m x 15.5m";
}

// Refuses only plans whose id is 1, 4 or 5 and accepts every other id. Without this override, the
// base class would accept every plan.
bool ZolChamber::canAccomodateSeating (const SeatingPlanPreset& plan) const
{
    const int id = plan.getID();
    return !(id == 1 || id == 4 || id == 5);
}
