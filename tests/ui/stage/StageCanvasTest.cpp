/*
 * Checks that the stage canvas follows the room, seating plan and scale it is given, and that its
 * grid paints the stage outline and a line at each whole metre on the expected pixels. The grid
 * test paints only the grid into a transparent image. It then scans one pixel row and one pixel
 * column and turns each coloured pixel back into stage metres through toStage, so the expectations
 * are written in metres rather than pixels.
 */
#include "parameters/FourCC.h"
#include "rooms/ZolFreeField.h"
#include "rooms/ZolStudio.h"
#include "rooms/ZolRooms.h"
#include "ui/stage/StageCanvas.h"

#include <gtest/gtest.h>

TEST (StageCanvas, RoomPictureViewAreaAndSeatingFollowTheStoredValues)
{
    StageCanvas canvas;
    // A fresh canvas shows room ID 0. The later setRoom with "CoHA" expects the same picture
    // object, so room 0 is expected to be shown with that room's picture.
    EXPECT_EQ (canvas.getViewArea(), ZolRooms::getRoomForID (0).getViewArea());
    ASSERT_NE (canvas.getRoomImage(), nullptr);
    const ZolRoomImage* first = canvas.getRoomImage();

    canvas.setRoom (fourCC ("CoHA"));
    EXPECT_EQ (canvas.getRoomImage(), first) << "the same room keeps its picture";

    canvas.setRoom (ZolFreeField::instance.getID());
    EXPECT_EQ (canvas.getRoomImage()->getRoomID(), fourCC ("FrFi"));
    EXPECT_EQ (canvas.getViewArea(), ZolFreeField::instance.getViewArea());

    canvas.setRoom (ZolStudio::instance.getID());
    // Plan IDs 3 and 6 give the studio 4 and 3 areas. Plans 2 and 9 leave the plan with no areas
    // at all rather than falling back to another plan.
    canvas.setSeatingPlan (3);
    EXPECT_EQ (canvas.getSeatingPlan().getNumAreas(), 4);
    canvas.setSeatingPlan (2);
    EXPECT_EQ (canvas.getSeatingPlan().getNumAreas(), 0) << "the studio cannot hold a medium orchestra";
    canvas.setSeatingPlan (6);
    EXPECT_EQ (canvas.getSeatingPlan().getNumAreas(), 3);
    canvas.setSeatingPlan (9);
    EXPECT_EQ (canvas.getSeatingPlan().getNumAreas(), 0);

    struct Zoom
    {
        double in, out;
    };
    // Each pair is a requested scale and the scale the canvas reports. Requests round to the
    // nearest multiple of 5 (33 to 35, 47 to 45) and are held within 10 and 50 (3 to 10, 100 to
    // 50).
    for (const auto& z : {Zoom{20, 20}, Zoom{33, 35}, Zoom{3, 10}, Zoom{100, 50}, Zoom{47, 45}})
    {
        canvas.setPixelsPerMetre (z.in);
        EXPECT_EQ (canvas.getPixelsPerMetre(), z.out) << z.in;
    }
}

namespace
{
/** The grid alone, drawn on a clear picture of the canvas's size. */
juce::Image paintGrid (const StageCanvas& canvas)
{
    juce::Image picture (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
    juce::Graphics g (picture);
    canvas.getGrid().paint (g);
    return picture;
}

/** Where a painted row or column has any colour, in stage metres (x across, y up). */
juce::Array<float> linesAlongRow (const juce::Image& picture, const StageCanvas& canvas, int row)
{
    juce::Array<float> found;
    // Each coloured pixel adds one value, so a line two pixels wide on this row would appear
    // twice. The expected lists therefore demand one-pixel lines at these scales.
    for (int x = 0; x < picture.getWidth(); ++x)
        if (picture.getPixelAt (x, row).getAlpha() != 0)
            found.add (canvas.toStage ({x, row}).x);
    return found;
}

juce::Array<float> linesAlongColumn (const juce::Image& picture, const StageCanvas& canvas, int column)
{
    juce::Array<float> found;
    // Runs from the bottom row upwards, so with stage y pointing up the values come out in rising
    // order, matching the ascending expected lists.
    for (int y = picture.getHeight(); --y >= 0;)
        if (picture.getPixelAt (column, y).getAlpha() != 0)
            found.add (canvas.toStage ({column, y}).y);
    return found;
}

juce::Array<float> range (float first, float last)
{
    juce::Array<float> values;
    // Includes last itself. Adding 1.0f to small whole numbers is exact in float, so the list
    // holds no rounding drift.
    for (float v = first; v <= last; v += 1.0f)
        values.add (v);
    return values;
}

juce::Array<float> withEdges (float low, juce::Array<float> inner, float high)
{
    // The outline's edges here sit at half metres (-8.5, 14.5, +-7.5), outside the whole-metre
    // run, so they are added at both ends.
    inner.insert (0, low);
    inner.add (high);
    return inner;
}
} // namespace

TEST (StageGrid, OutlinesTheRoomsStageAndDrawsEveryWholeMetreFromTheCentreAndTheFront)
{
    struct Case
    {
        int room;
        double zoom;
        juce::Array<float> across, along;
        int alpha;
    };
    // Concert Hall A: stage 20 x 23 m, 8.5 m of it in front of the front line; Chamber: 15 m wide.
    const Case cases[] = {
        {fourCC ("CoHA"), 20.0, withEdges (-10.0f, range (-9.0f, 9.0f), 10.0f),
         withEdges (-8.5f, range (-8.0f, 14.0f), 14.5f), 25},
        {fourCC ("CoHA"), 50.0, withEdges (-10.0f, range (-9.0f, 9.0f), 10.0f),
         withEdges (-8.5f, range (-8.0f, 14.0f), 14.5f), 63},
        {fourCC ("Cham"), 20.0, withEdges (-7.5f, range (-7.0f, 7.0f), 7.5f), {}, 25},
    };
    for (const auto& c : cases)
    {
        StageCanvas canvas;
        canvas.setRoom (c.room);
        canvas.setPixelsPerMetre (c.zoom);
        const auto& stage = canvas.getGrid().getArea();
        // The stage width and view depth at this scale plus 40 pixels, so every line fits inside
        // the picture.
        canvas.setSize ((int) (stage.width * c.zoom) + 40, (int) (canvas.getViewArea().depth * c.zoom) + 40);
        const auto picture = paintGrid (canvas);

        // Half a metre off the lines, so that the crossing lines do not count.
        const int row = canvas.toPixels ({0.5f, 0.5f}).y, column = canvas.toPixels ({0.5f, 0.5f}).x;
        // Across the width: the outline at x = -10 and 10 with a line every metre between, 21
        // values for Concert Hall A.
        EXPECT_EQ (linesAlongRow (picture, canvas, row), c.across) << c.room << " at " << c.zoom;
        if (!c.along.isEmpty())
            EXPECT_EQ (linesAlongColumn (picture, canvas, column), c.along) << c.room << " at " << c.zoom;
        // The centre line's alpha depends on the scale: 25 at 20 px/m and 63 at 50 px/m.
        EXPECT_EQ (picture.getPixelAt (canvas.getCentreLine(), row).getAlpha(), c.alpha)
            << c.room << " at " << c.zoom;
    }

    // With the default room on an 800 x 600 canvas at 10 and 15 px/m, a row three pixels from the
    // front line and a column three pixels from the centre line are expected to hold no colour at
    // all.
    for (const double zoom : {10.0, 15.0})
    {
        StageCanvas canvas;
        canvas.setPixelsPerMetre (zoom);
        canvas.setSize (800, 600);
        const auto picture = paintGrid (canvas);
        EXPECT_TRUE (linesAlongRow (picture, canvas, canvas.getFrontLine() - 3).isEmpty()) << zoom;
        EXPECT_TRUE (linesAlongColumn (picture, canvas, canvas.getCentreLine() + 3).isEmpty()) << zoom;
    }
}
