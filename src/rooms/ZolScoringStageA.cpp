/*
 * Defines Scoring Stage A. getRoomGeometry builds a seven-walled shell from corner coordinates,
 * createImage and getIcon decode the room's embedded PNGs, and canAccomodateSeating rules out the
 * two plans that include a choir. Walls and the floor and ceiling polygons repeat the same corner
 * positions, so moving a corner means editing every entry that uses it.
 */
#include "rooms/ZolScoringStageA.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

const ZolScoringStageA ZolScoringStageA::instance;

RoomGeometry ZolScoringStageA::getRoomGeometry() const
{
    juce::Array<Rectangle3d> rectangles;
    // Each wall is a Rectangle3d given by three corners, and every one spans the floor height
    // -0.441 to the ceiling height 8.114. The walls and the two polygons after them are numbered 0
    // to 8 in one sequence.
    rectangles.add (Rectangle3d ({-13.826f, -7.316f, 8.114f}, {0.037f, -5.977f, 8.114f},
                                 {-13.826f, -7.316f, -0.441f})); // 0 wall
    rectangles.add (Rectangle3d ({13.733f, -6.756f, 8.114f}, {14.418f, 5.157f, 8.114f},
                                 {13.733f, -6.756f, -0.441f})); // 1 wall
    rectangles.add (Rectangle3d ({7.569f, 9.378f, -0.441f}, {7.569f, 9.378f, 8.114f},
                                 {-2.399f, 9.191f, -0.441f})); // 2 wall
    rectangles.add (Rectangle3d ({-13.826f, 7.292f, 8.114f}, {-13.826f, -7.316f, 8.114f},
                                 {-13.826f, 7.292f, -0.441f})); // 3 wall
    rectangles.add (Rectangle3d ({13.733f, -6.756f, 8.114f}, {13.733f, -6.756f, -0.441f},
                                 {0.037f, -5.977f, 8.114f})); // 4 wall
    rectangles.add (Rectangle3d ({7.569f, 9.378f, 8.114f}, {7.569f, 9.378f, -0.441f},
                                 {14.418f, 5.157f, 8.114f})); // 5 wall
    rectangles.add (Rectangle3d ({-2.399f, 9.191f, 8.114f}, {-13.826f, 7.292f, 8.114f},
                                 {-2.399f, 9.191f, -0.441f})); // 6 wall
    juce::Array<Polygon> polygons;
    // Lists the same seven corners as the ceiling, at height -0.441, but turning the opposite way
    // round.
    polygons.add (Polygon{
        // 7 floor
        {-13.826f, 7.292f, -0.441f},
        {-13.826f, -7.316f, -0.441f},
        {0.037f, -5.977f, -0.441f},
        {13.733f, -6.756f, -0.441f},
        {14.418f, 5.157f, -0.441f},
        {7.569f, 9.378f, -0.441f},
        {-2.399f, 9.191f, -0.441f},
    });
    polygons.add (Polygon{
        // 8 ceiling
        {0.037f, -5.977f, 8.114f},
        {-13.826f, -7.316f, 8.114f},
        {-13.826f, 7.292f, 8.114f},
        {-2.399f, 9.191f, 8.114f},
        {7.569f, 9.378f, 8.114f},
        {14.418f, 5.157f, 8.114f},
        {13.733f, -6.756f, 8.114f},
    });

    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolScoringStageA::createImage() const
{
    // Each call makes a new image, owned by the caller, tagged with getID() and framed by
    // getViewArea().
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::ScoringStageA_png,
                                                   (size_t) BinaryData::ScoringStageA_pngSize, getViewArea());
}

juce::Image ZolScoringStageA::getIcon() const
{
    // Decodes the embedded icon on every call. JUCE's loadFrom returns an invalid image if the
    // data does not decode.
    return juce::ImageFileFormat::loadFrom (BinaryData::ScoringStageAIcon_png,
                                            (size_t) BinaryData::ScoringStageAIcon_pngSize);
}

const char* ZolScoringStageA::getDescription() const
{
    return "Reverb Time: 1.8-2.2s\nPredelay: 60-80ms\nStage Size: 22m x 14m";
}

bool ZolScoringStageA::canAccomodateSeating (const SeatingPlanPreset& plan) const
{
    // Ids 4 and 5 are OrchestraChoir and Choir in ZolSeatingPlans. Every other id, None's 0
    // included, is accepted.
    const int id = plan.getID();
    return !(id == 4 || id == 5);
}
