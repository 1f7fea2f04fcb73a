/*
 * Describes the Cathedral room: a four-sided hall whose four walls, ceiling and floor go into a
 * RoomGeometry, plus its stage picture, chooser icon and three-line description. The picture and
 * icon are decoded from embedded PNG bytes. Geometry and picture are built anew on every call, and
 * the picture is placed by the header's view area.
 */
#include "rooms/ZolCathedral.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

// The one shared object; the class has no fields, so every caller reads the same constants.
const ZolCathedral ZolCathedral::instance;

RoomGeometry ZolCathedral::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // Each wall takes three points: a top corner at z 36.762, the next top corner round the plan,
    // and the first corner again at floor height −0.892, which makes the hall 37.654 m high.
    rectangles.add (Rectangle3d ({-17.785f, -57.044f, 36.762f}, {18.947f, -55.404f, 36.762f},
                                 {-17.785f, -57.044f, -0.892f})); // 0 wall
    rectangles.add (Rectangle3d ({18.947f, -55.404f, 36.762f}, {21.681f, 49.201f, 36.762f},
                                 {18.947f, -55.404f, -0.892f})); // 1 wall
    rectangles.add (Rectangle3d ({21.681f, 49.201f, 36.762f}, {-19.152f, 50.295f, 36.762f},
                                 {21.681f, 49.201f, -0.892f})); // 2 wall
    rectangles.add (Rectangle3d ({-19.152f, 50.295f, 36.762f}, {-17.785f, -57.044f, 36.762f},
                                 {-19.152f, 50.295f, -0.892f})); // 3 wall
    juce::Array<Polygon> polygons;
    // The ceiling lists the four corners in the opposite turning order to the floor. Its trailing
    // number counts on from the four walls.
    polygons.add (Polygon{
        // 4 ceiling
        {-17.785f, -57.044f, 36.762f},
        {-19.152f, 50.295f, 36.762f},
        {21.681f, 49.201f, 36.762f},
        {18.947f, -55.404f, 36.762f},
    });
    polygons.add (Polygon{
        // 5 floor
        {-19.152f, 50.295f, -0.892f},
        {-17.785f, -57.044f, -0.892f},
        {18.947f, -55.404f, -0.892f},
        {21.681f, 49.201f, -0.892f},
    });

    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolCathedral::createImage() const
{
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::Cathedral_png,
                                                   (size_t) BinaryData::Cathedral_pngSize, getViewArea());
}

juce::Image ZolCathedral::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::CathedralIcon_png,
                                            (size_t) BinaryData::CathedralIcon_pngSize);
}

const char* ZolCathedral::getDescription() const
{
    return "Reverb Time: 4.0-6.0s\nPredelay: 100-120ms\nStage Size: 18m x 26m";
}
