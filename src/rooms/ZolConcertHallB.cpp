/*
 * Describes Concert Hall B, built from ten polygons and no rectangles. There is a six-cornered
 * floor at z −1.185, vertical walls at the sides, back and far end, and three sloped planes. Two
 * of these slopes form a roof ridge at y 3.131, 21.188 m above the floor, and the third rises from
 * the floor's edge toward y −37.2. Picture, icon and description come from embedded data.
 */
#include "rooms/ZolConcertHallB.h"

#include "rooms/ZolRenderedRoomImage.h"

#include <BinaryData.h>

const ZolConcertHallB ZolConcertHallB::instance;

RoomGeometry ZolConcertHallB::getRoomGeometry() const
{
    // Without rectangles, the surface ids start at 0 with the floor and follow the order of the
    // adds up to 9.
    juce::Array<Polygon> polygons;
    polygons.add (Polygon{
        // 0 floor
        {-15.52f, 24.008f, -1.185f},
        {-28.208f, 3.131f, -1.185f},
        {-24.767f, -6.731f, -1.185f},
        {24.767f, -6.731f, -1.185f},
        {28.208f, 3.131f, -1.185f},
        {15.52f, 25.619f, -1.185f},
    });
    // Walls 1 and 2 mirror each other in x. Each is a vertical five-sided face from the ridge
    // corner, via the far end at y −37.203 between z 6.934 and 12.776, down to the floor's side
    // corners. The three lower corners lie on one line in plan.
    polygons.add (Polygon{
        // 1 wall
        {-28.208f, 3.131f, 20.003f},
        {-14.136f, -37.203f, 12.776f},
        {-14.136f, -37.203f, 6.934f},
        {-24.767f, -6.731f, -1.185f},
        {-28.208f, 3.131f, -1.185f},
    });
    polygons.add (Polygon{
        // 2 wall
        {28.208f, 3.131f, -1.185f},
        {24.767f, -6.731f, -1.185f},
        {14.136f, -37.203f, 6.934f},
        {14.136f, -37.203f, 12.776f},
        {28.208f, 3.131f, 20.003f},
    });
    polygons.add (Polygon{
        // 3 wall
        {28.208f, 3.131f, 20.003f},
        {15.52f, 25.619f, 12.299f},
        {15.52f, 25.619f, -1.185f},
        {28.208f, 3.131f, -1.185f},
    });
    polygons.add (Polygon{
        // 4 wall
        {15.52f, 25.619f, -1.185f},
        {15.52f, 25.619f, 12.299f},
        {-15.52f, 24.008f, 12.299f},
        {-15.52f, 24.008f, -1.185f},
    });
    // Falls from the ridge at z 20.003 to the back wall's top at 12.299. Polygon 8 falls the other
    // way to 12.776 at y −37.203.
    polygons.add (Polygon{
        // 5 sloped
        {-28.208f, 3.131f, 20.003f},
        {-15.52f, 24.008f, 12.299f},
        {15.52f, 25.619f, 12.299f},
        {28.208f, 3.131f, 20.003f},
    });
    polygons.add (Polygon{
        // 6 wall
        {-28.208f, 3.131f, -1.185f},
        {-15.52f, 24.008f, -1.185f},
        {-15.52f, 24.008f, 12.299f},
        {-28.208f, 3.131f, 20.003f},
    });
    // Rises from the floor's edge at y −6.731 to z 6.934 at y −37.203, so it bounds the hall below
    // in place of floor beyond that edge.
    polygons.add (Polygon{
        // 7 sloped
        {-24.767f, -6.731f, -1.185f},
        {-14.136f, -37.203f, 6.934f},
        {14.136f, -37.203f, 6.934f},
        {24.767f, -6.731f, -1.185f},
    });
    polygons.add (Polygon{
        // 8 sloped
        {28.208f, 3.131f, 20.003f},
        {14.136f, -37.203f, 12.776f},
        {-14.136f, -37.203f, 12.776f},
        {-28.208f, 3.131f, 20.003f},
    });
    // The vertical band at y −37.203 that closes the gap between the top of slope 7 and the lower
    // edge of slope 8.
    polygons.add (Polygon{
        // 9 wall
        {14.136f, -37.203f, 12.776f},
        {14.136f, -37.203f, 6.934f},
        {-14.136f, -37.203f, 6.934f},
        {-14.136f, -37.203f, 12.776f},
    });

    RoomGeometry geometry;
    // Null, because this hall has no rectangles.
    geometry.setup (nullptr, &polygons);
    return geometry;
}

std::unique_ptr<ZolRoomImage> ZolConcertHallB::createImage() const
{
    return std::make_unique<ZolRenderedRoomImage> (getID(), BinaryData::ConcertHallB_png,
                                                   (size_t) BinaryData::ConcertHallB_pngSize, getViewArea());
}

juce::Image ZolConcertHallB::getIcon() const
{
    return juce::ImageFileFormat::loadFrom (BinaryData::ConcertHallBIcon_png,
                                            (size_t) BinaryData::ConcertHallBIcon_pngSize);
}

const char* ZolConcertHallB::getDescription() const
{
    return "Reverb Time: 2.2-2.6s\nPredelay: 90-110ms\nStage Size: 18m x 20m";
}
