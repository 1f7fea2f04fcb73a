/*
 * Defines the Studio room. getRoomGeometry builds a five-walled shell whose walls and polygons
 * share corner coordinates, createImage and getIcon decode the room's embedded PNGs, and
 * canAccomodateSeating limits the room to the smaller plans.
 */
#include "rooms/ZolStudio.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

const ZolStudio ZolStudio::instance;

RoomGeometry ZolStudio::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // Walls 0 to 4 run from the floor height -0.42 to the ceiling height 11.307. The ceiling and
    // floor polygons that follow are numbered 5 and 6.
    rectangles.add (Rectangle3d ({-8.284f, -6.936f, 11.307f}, {8.37f, -5.158f, 11.307f},
                                 {-8.284f, -6.936f, -0.42f})); // 0 wall
    rectangles.add (Rectangle3d ({8.37f, -5.158f, 11.307f}, {8.37f, 6.879f, 11.307f},
                                 {8.37f, -5.158f, -0.42f})); // 1 wall
    rectangles.add (Rectangle3d ({8.37f, 6.879f, 11.307f}, {-8.628f, 7.337f, 11.307f},
                                 {8.37f, 6.879f, -0.42f})); // 2 wall
    rectangles.add (Rectangle3d ({-8.284f, -6.936f, 11.307f}, {-8.284f, -6.936f, -0.42f},
                                 {-9.603f, 0.421f, 11.307f})); // 3 wall
    rectangles.add (Rectangle3d ({-8.628f, 7.337f, -0.42f}, {-8.628f, 7.337f, 11.307f},
                                 {-9.603f, 0.421f, -0.42f})); // 4 wall
    juce::Array<Polygon> polygons;
    polygons.add (Polygon{
        // 5 ceiling
        {-8.284f, -6.936f, 11.307f},
        {-9.603f, 0.421f, 11.307f},
        {-8.628f, 7.337f, 11.307f},
        {8.37f, 6.879f, 11.307f},
        {8.37f, -5.158f, 11.307f},
    });
    // Repeats the ceiling's five corners at -0.42, turning the opposite way round.
    polygons.add (Polygon{
        // 6 floor
        {-8.628f, 7.337f, -0.42f},
        {-9.603f, 0.421f, -0.42f},
        {-8.284f, -6.936f, -0.42f},
        {8.37f, -5.158f, -0.42f},
        {8.37f, 6.879f, -0.42f},
    });

    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolStudio::createImage() const
{
    // Each call makes a new image, owned by the caller, tagged with the room's code and framed by
    // its view area.
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::Studio_png,
                                                   (size_t) BinaryData::Studio_pngSize, getViewArea());
}

juce::Image ZolStudio::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::StudioIcon_png,
                                            (size_t) BinaryData::StudioIcon_pngSize);
}

const char* ZolStudio::getDescription() const
{
    return "Reverb Time: 0.8-1.2s\nPredelay: 40-60ms\nStage Size: 16m x 11m";
}

bool ZolStudio::canAccomodateSeating (const SeatingPlanPreset& plan) const
{
    const int id = plan.getID();
    // Rejects Orchestra Large, Orchestra Medium, Orchestra + Choir and Choir (ids 1, 2, 4 and 5).
    // Of the seven plans, only None, Chamber Orchestra (3) and Big Band (6) pass.
    return !(id == 1 || id == 2 || id == 4 || id == 5);
}
