#include "framework/FourCC.h"
#include "rooms/FreeField.h"
#include "rooms/Studio.h"
#include "rooms/ZolRooms.h"
#include "ui/stage/StageCanvas.h"

#include <gtest/gtest.h>

TEST (StageCanvas, RoomPictureViewAreaAndSeatingFollowTheStoredValues)
{
    StageCanvas canvas;
    EXPECT_EQ (canvas.getViewArea(), ZolRooms::getRoomForID (0).getViewArea());
    ASSERT_NE (canvas.getRoomImage(), nullptr);
    const ZolRoomImage* first = canvas.getRoomImage();

    canvas.setRoom (fourCC ("CoHA"));
    EXPECT_EQ (canvas.getRoomImage(), first) << "the same room keeps its picture";

    canvas.setRoom (ZolFreeField::instance.getID());
    EXPECT_EQ (canvas.getRoomImage()->getRoomID(), fourCC ("FrFi"));
    EXPECT_EQ (canvas.getViewArea(), ZolFreeField::instance.getViewArea());

    canvas.setRoom (ZolStudio::instance.getID());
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
    for (const auto& z : {Zoom{20, 20}, Zoom{33, 35}, Zoom{3, 10}, Zoom{100, 50}, Zoom{47, 45}})
    {
        canvas.setPixelsPerMetre (z.in);
        EXPECT_EQ (canvas.getPixelsPerMetre(), z.out) << z.in;
    }
}
