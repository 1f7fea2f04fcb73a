/*
 * Describes the Opera room: eight vertical walls along the edges of a ten-cornered plan, with a
 * flat ceiling and floor 16.718 m apart. The plan has a narrower part between x ≈ −12.3 and 11
 * from y −14.3 to about 12, and a wider part across x ≈ ±16 from about y 12 to 29.3. Picture, icon
 * and description come from embedded data, and geometry and picture are new on each call.
 */
#include "rooms/ZolOpera.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

// The one shared object of a class without fields.
const ZolOpera ZolOpera::instance;

RoomGeometry ZolOpera::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // Most walls give one corner at the top and at the bottom, then the neighbouring corner at the
    // first point's height. Wall 2 instead takes two top corners and then the first at floor
    // height.
    rectangles.add (Rectangle3d ({10.805f, -6.047f, 14.706f}, {10.805f, -6.047f, -2.012f},
                                 {5.533f, -12.239f, 14.706f})); // 0 wall
    rectangles.add (Rectangle3d ({15.136f, 28.977f, 14.706f}, {15.136f, 28.977f, -2.012f},
                                 {16.055f, 12.674f, 14.706f})); // 1 wall
    rectangles.add (Rectangle3d ({15.136f, 28.977f, 14.706f}, {-15.871f, 29.344f, 14.706f},
                                 {15.136f, 28.977f, -2.012f})); // 2 wall
    rectangles.add (Rectangle3d ({-12.276f, -6.047f, 14.706f}, {-12.276f, -6.047f, -2.012f},
                                 {-11.173f, 12.308f, 14.706f})); // 3 wall
    // Walls 4 to 7 start at floor height −2.012 rather than at the top.
    rectangles.add (Rectangle3d ({-15.871f, 29.344f, -2.012f}, {-15.871f, 29.344f, 14.706f},
                                 {-15.136f, 12.306f, -2.012f})); // 4 wall
    rectangles.add (Rectangle3d ({-12.276f, -6.047f, -2.012f}, {-12.276f, -6.047f, 14.706f},
                                 {-6.592f, -14.261f, -2.012f})); // 5 wall
    rectangles.add (Rectangle3d ({-6.592f, -14.261f, -2.012f}, {-6.592f, -14.261f, 14.706f},
                                 {5.533f, -12.239f, -2.012f})); // 6 wall
    rectangles.add (Rectangle3d ({10.805f, -6.047f, -2.012f}, {10.805f, -6.047f, 14.706f},
                                 {10.989f, 11.94f, -2.012f})); // 7 wall
    juce::Array<Polygon> polygons;
    // Ten corners at z 14.706, covering both the narrower and the wider part of the plan.
    polygons.add (Polygon{
        // 8 ceiling
        {-15.136f, 12.306f, 14.706f},
        {-15.871f, 29.344f, 14.706f},
        {15.136f, 28.977f, 14.706f},
        {16.055f, 12.674f, 14.706f},
        {10.989f, 11.94f, 14.706f},
        {10.805f, -6.047f, 14.706f},
        {5.533f, -12.239f, 14.706f},
        {-6.592f, -14.261f, 14.706f},
        {-12.276f, -6.047f, 14.706f},
        {-11.173f, 12.308f, 14.706f},
    });
    // The same ten corners as the ceiling, listed in the reverse order from a different starting
    // corner.
    polygons.add (Polygon{
        // 9 floor
        {-15.871f, 29.344f, -2.012f},
        {-15.136f, 12.306f, -2.012f},
        {-11.173f, 12.308f, -2.012f},
        {-12.276f, -6.047f, -2.012f},
        {-6.592f, -14.261f, -2.012f},
        {5.533f, -12.239f, -2.012f},
        {10.805f, -6.047f, -2.012f},
        {10.989f, 11.94f, -2.012f},
        {16.055f, 12.674f, -2.012f},
        {15.136f, 28.977f, -2.012f},
    });

    // The ids run 0 to 7 for the walls, then 8 for the ceiling and 9 for the floor.
    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolOpera::createImage() const
{
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::Opera_png,
                                                   (size_t) BinaryData::Opera_pngSize, getViewArea());
}

juce::Image ZolOpera::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::OperaIcon_png,
                                            (size_t) BinaryData::OperaIcon_pngSize);
}

const char* ZolOpera::getDescription() const
{
    return "Reverb Time: 1.6-2.0s\nPredelay: 70-90ms\nStage Size: 16m x 22m";
}
