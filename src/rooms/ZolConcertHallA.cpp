/*
 * Describes Concert Hall A: a four-sided plan about 28 m wide and 43 m long, with four walls, a
 * ceiling and a floor 14.188 m apart. Its picture, icon and description come from embedded data.
 * Geometry and picture are rebuilt on each call.
 */
#include "rooms/ZolConcertHallA.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

// The one shared object of a class without fields.
const ZolConcertHallA ZolConcertHallA::instance;

RoomGeometry ZolConcertHallA::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // Three points per wall: a top corner at z 12.44, the next top corner round the plan, and the
    // first corner again at floor height −1.748. Walls 0 to 3 close the loop.
    rectangles.add (Rectangle3d ({-14.03f, -21.921f, 12.44f}, {14.203f, -21.588f, 12.44f},
                                 {-14.03f, -21.921f, -1.748f})); // 0 wall
    rectangles.add (Rectangle3d ({14.203f, -21.588f, 12.44f}, {13.994f, 21.062f, 12.44f},
                                 {14.203f, -21.588f, -1.748f})); // 1 wall
    rectangles.add (Rectangle3d ({13.994f, 21.062f, 12.44f}, {-13.192f, 21.69f, 12.44f},
                                 {13.994f, 21.062f, -1.748f})); // 2 wall
    rectangles.add (Rectangle3d ({-13.192f, 21.69f, 12.44f}, {-14.03f, -21.921f, 12.44f},
                                 {-13.192f, 21.69f, -1.748f})); // 3 wall
    juce::Array<Polygon> polygons;
    // The same four corners as the floor, listed in the opposite turning order.
    polygons.add (Polygon{
        // 4 ceiling
        {-14.03f, -21.921f, 12.44f},
        {-13.192f, 21.69f, 12.44f},
        {13.994f, 21.062f, 12.44f},
        {14.203f, -21.588f, 12.44f},
    });
    polygons.add (Polygon{
        // 5 floor
        {-13.192f, 21.69f, -1.748f},
        {-14.03f, -21.921f, -1.748f},
        {14.203f, -21.588f, -1.748f},
        {13.994f, 21.062f, -1.748f},
    });

    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolConcertHallA::createImage() const
{
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::ConcertHallA_png,
                                                   (size_t) BinaryData::ConcertHallA_pngSize, getViewArea());
}

juce::Image ZolConcertHallA::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::ConcertHallAIcon_png,
                                            (size_t) BinaryData::ConcertHallAIcon_pngSize);
}

const char* ZolConcertHallA::getDescription() const
{
    return "Reverb Time: 2.0-2.4s\nPredelay: 70-90ms\nStage Size: 20m x 23m";
}
