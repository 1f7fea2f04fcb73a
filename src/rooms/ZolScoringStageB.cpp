/*
 * Defines Scoring Stage B like the other rooms: a five-walled shell from corner coordinates for
 * getRoomGeometry, embedded PNGs for the stage image and the icon, and a fixed description text.
 * Unlike Scoring Stage A and Studio, it leaves canAccomodateSeating to ZolRoom.
 */
#include "rooms/ZolScoringStageB.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

const ZolScoringStageB ZolScoringStageB::instance;

RoomGeometry ZolScoringStageB::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // The five walls run from the floor height -0.6 to the ceiling height 20.0 and share their
    // corners with the two polygons, which are numbered 5 and 6.
    rectangles.add (Rectangle3d ({4.713f, -12.904f, 20.0f}, {16.693f, -1.47f, 20.0f},
                                 {4.713f, -12.904f, -0.6f})); // 0 wall
    rectangles.add (
        Rectangle3d ({16.693f, -1.47f, 20.0f}, {8.799f, 18.699f, 20.0f}, {16.693f, -1.47f, -0.6f})); // 1 wall
    rectangles.add (Rectangle3d ({8.799f, 18.699f, 20.0f}, {-7.011f, 20.056f, 20.0f},
                                 {8.799f, 18.699f, -0.6f})); // 2 wall
    rectangles.add (Rectangle3d ({4.713f, -12.904f, 20.0f}, {4.713f, -12.904f, -0.6f},
                                 {-15.807f, -2.381f, 20.0f})); // 3 wall
    rectangles.add (Rectangle3d ({-7.011f, 20.056f, -0.6f}, {-7.011f, 20.056f, 20.0f},
                                 {-15.807f, -2.381f, -0.6f})); // 4 wall
    juce::Array<Polygon> polygons;
    polygons.add (Polygon{
        // 5 ceiling
        {4.713f, -12.904f, 20.0f},
        {-15.807f, -2.381f, 20.0f},
        {-7.011f, 20.056f, 20.0f},
        {8.799f, 18.699f, 20.0f},
        {16.693f, -1.47f, 20.0f},
    });
    // Repeats the ceiling's five corners at -0.6, turning the opposite way round.
    polygons.add (Polygon{
        // 6 floor
        {-7.011f, 20.056f, -0.6f},
        {-15.807f, -2.381f, -0.6f},
        {4.713f, -12.904f, -0.6f},
        {16.693f, -1.47f, -0.6f},
        {8.799f, 18.699f, -0.6f},
    });

    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolScoringStageB::createImage() const
{
    // Each call makes a new image, owned by the caller, carrying the room's code and view area.
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::ScoringStageB_png,
                                                   (size_t) BinaryData::ScoringStageB_pngSize, getViewArea());
}

juce::Image ZolScoringStageB::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::ScoringStageBIcon_png,
                                            (size_t) BinaryData::ScoringStageBIcon_pngSize);
}

const char* ZolScoringStageB::getDescription() const
{
    // The line breaks split the text into three lines.
    return "Reverb Time: 2.0-2.4s\nPredelay: 75-90ms\nStage Size: 16m x 16m";
}
