/*
 * Describes the Church room: sixteen vertical walls, one on each edge of a sixteen-cornered plan,
 * with a flat ceiling and floor 15.459 m apart. The plan has a long part between x ≈ ±7.7 from y
 * −24.1 to about 11.9, side arms out to x ≈ ±12.5 between y ≈ −3.8 and 5.5, and a narrower end to
 * y 17.9. Picture, icon and description come from embedded data, and one seating plan id is
 * refused.
 */
#include "rooms/ZolChurch.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

const ZolChurch ZolChurch::instance;

RoomGeometry ZolChurch::getRoomGeometry() const
{
    // The walls are listed out of plan order. For example, wall 0 is the edge at y ≈ −24, while
    // its neighbours along the outline are walls 3 and 9. Their numbers are the surface ids that
    // follow from the order of the adds.
    juce::Array<Rectangle3d> rectangles;
    // Wall 0 takes two top corners and then the first corner at floor height. From wall 1 on, the
    // first two points are one corner at ceiling and at floor height, and the third is the
    // neighbouring corner at the first point's height.
    rectangles.add (Rectangle3d ({-7.223f, -23.584f, 14.834f}, {7.71f, -24.072f, 14.834f},
                                 {-7.223f, -23.584f, -0.625f})); // 0 wall
    // This wall runs from (7.466, 11.67) to (7.629, 5.53), the outline edge between the side arm
    // and the end section on the positive-x side.
    rectangles.add (Rectangle3d ({7.466f, 11.67f, 14.834f}, {7.466f, 11.67f, -0.625f},
                                 {7.629f, 5.53f, 14.834f})); // 1 wall
    rectangles.add (Rectangle3d ({-7.71f, 11.588f, 14.834f}, {-7.71f, 11.588f, -0.625f},
                                 {-4.768f, 11.914f, 14.834f})); // 2 wall
    rectangles.add (Rectangle3d ({-7.223f, -23.584f, 14.834f}, {-7.223f, -23.584f, -0.625f},
                                 {-7.954f, -3.848f, 14.834f})); // 3 wall
    // Walls 4 to 10 start at floor height −0.625 rather than at the top, with the third point at
    // the floor as well.
    rectangles.add (Rectangle3d ({12.37f, -2.954f, -0.625f}, {12.37f, -2.954f, 14.834f},
                                 {12.208f, 5.042f, -0.625f})); // 4 wall
    rectangles.add (Rectangle3d ({-7.71f, 11.588f, -0.625f}, {-7.71f, 11.588f, 14.834f},
                                 {-7.141f, 5.367f, -0.625f})); // 5 wall
    rectangles.add (Rectangle3d ({4.173f, 17.67f, -0.625f}, {4.173f, 17.67f, 14.834f},
                                 {-4.443f, 17.914f, -0.625f})); // 6 wall
    rectangles.add (Rectangle3d ({7.466f, 11.67f, -0.625f}, {7.466f, 11.67f, 14.834f},
                                 {4.498f, 11.67f, -0.625f})); // 7 wall
    rectangles.add (Rectangle3d ({-11.883f, 5.042f, -0.625f}, {-11.883f, 5.042f, 14.834f},
                                 {-12.533f, -3.198f, -0.625f})); // 8 wall
    rectangles.add (Rectangle3d ({7.71f, -24.072f, -0.625f}, {7.71f, -24.072f, 14.834f},
                                 {7.466f, -3.523f, -0.625f})); // 9 wall
    rectangles.add (Rectangle3d ({-4.443f, 17.914f, -0.625f}, {-4.443f, 17.914f, 14.834f},
                                 {-4.768f, 11.914f, -0.625f})); // 10 wall
    rectangles.add (Rectangle3d ({4.173f, 17.67f, 14.834f}, {4.173f, 17.67f, -0.625f},
                                 {4.498f, 11.67f, 14.834f})); // 11 wall
    rectangles.add (Rectangle3d ({12.208f, 5.042f, -0.625f}, {12.208f, 5.042f, 14.834f},
                                 {7.629f, 5.53f, -0.625f})); // 12 wall
    rectangles.add (Rectangle3d ({12.37f, -2.954f, 14.834f}, {12.37f, -2.954f, -0.625f},
                                 {7.466f, -3.523f, 14.834f})); // 13 wall
    rectangles.add (Rectangle3d ({-12.533f, -3.198f, -0.625f}, {-12.533f, -3.198f, 14.834f},
                                 {-7.954f, -3.848f, -0.625f})); // 14 wall
    rectangles.add (Rectangle3d ({-11.883f, 5.042f, 14.834f}, {-11.883f, 5.042f, -0.625f},
                                 {-7.141f, 5.367f, 14.834f})); // 15 wall
    // Ceiling and floor share all sixteen corners. Both start at (−7.141, 5.367), and the floor
    // runs round them in the reverse order to the ceiling.
    juce::Array<Polygon> polygons;
    // Corner by corner, this traces the outline: end section, side arm on +x, long part down to y
    // −24.1, and the side arm on −x.
    polygons.add (Polygon{
        // 16 ceiling
        {-7.141f, 5.367f, 14.834f},
        {-7.71f, 11.588f, 14.834f},
        {-4.768f, 11.914f, 14.834f},
        {-4.443f, 17.914f, 14.834f},
        {4.173f, 17.67f, 14.834f},
        {4.498f, 11.67f, 14.834f},
        {7.466f, 11.67f, 14.834f},
        {7.629f, 5.53f, 14.834f},
        {12.208f, 5.042f, 14.834f},
        {12.37f, -2.954f, 14.834f},
        {7.466f, -3.523f, 14.834f},
        {7.71f, -24.072f, 14.834f},
        {-7.223f, -23.584f, 14.834f},
        {-7.954f, -3.848f, 14.834f},
        {-12.533f, -3.198f, 14.834f},
        {-11.883f, 5.042f, 14.834f},
    });
    polygons.add (Polygon{
        // 17 floor
        {-7.141f, 5.367f, -0.625f},
        {-11.883f, 5.042f, -0.625f},
        {-12.533f, -3.198f, -0.625f},
        {-7.954f, -3.848f, -0.625f},
        {-7.223f, -23.584f, -0.625f},
        {7.71f, -24.072f, -0.625f},
        {7.466f, -3.523f, -0.625f},
        {12.37f, -2.954f, -0.625f},
        {12.208f, 5.042f, -0.625f},
        {7.629f, 5.53f, -0.625f},
        {7.466f, 11.67f, -0.625f},
        {4.498f, 11.67f, -0.625f},
        {4.173f, 17.67f, -0.625f},
        {-4.443f, 17.914f, -0.625f},
        {-4.768f, 11.914f, -0.625f},
        {-7.71f, 11.588f, -0.625f},
    });

    // The ids run 0 to 15 for the walls, then 16 for the ceiling and 17 for the floor.
    RoomGeometry geometry;
    geometry.setup (&rectangles, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolChurch::createImage() const
{
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::Church_png,
                                                   (size_t) BinaryData::Church_pngSize, getViewArea());
}

juce::Image ZolChurch::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::ChurchIcon_png,
                                            (size_t) BinaryData::ChurchIcon_pngSize);
}

const char* ZolChurch::getDescription() const
{
    return "Reverb Time: 3.0-4.0s\nPredelay: 60-80ms\nStage Size: 14m x 19m";
}

// Refuses only plan id 4. Every other id, including those the Chamber refuses, is accepted.
bool ZolChurch::canAccomodateSeating (const SeatingPlanPreset& plan) const
{
    const int id = plan.getID();
    return !(id == 4);
}
