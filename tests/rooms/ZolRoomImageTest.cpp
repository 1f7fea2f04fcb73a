/*
 * Checks how a rendered room image places its picture on a painted area, and how it fails without
 * drawing. A four-colour picture is wrapped in a ZolRenderedRoomImage with Concert Hall A's view
 * area, and its paint bounds are compared with rectangles worked by hand. It is then painted over
 * a known background so that corner pixels show where it landed. The Free Field image must paint
 * black everywhere, and an image built from bytes that are not a picture must leave the background
 * untouched.
 */
#include "rooms/ZolConcertHallA.h"
#include "rooms/ZolFreeField.h"
#include "rooms/ZolRenderedRoomImage.h"

#include <gtest/gtest.h>

namespace
{
// A picture of the Concert Hall A view area whose four quadrants differ, so that placement shows.
juce::Image quadrantPicture()
{
    // 1200 by 960 is the 40 by 32 m view area at 30 pixels per metre, so at that scale one picture
    // pixel maps to one area pixel. Each quadrant has its own colour so that a shift or a flip
    // shows at the corners.
    juce::Image picture (juce::Image::RGB, 1200, 960, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 600, 480);
    g.setColour (juce::Colours::green);
    g.fillRect (600, 0, 600, 480);
    g.setColour (juce::Colours::blue);
    g.fillRect (0, 480, 600, 480);
    g.setColour (juce::Colours::white);
    g.fillRect (600, 480, 600, 480);
    return picture;
}

/** The image painted over a plain colour on an area of width x height showing the room's view area. */
juce::Image paintArea (ZolRoomImage& image, const ZolRoom& room, int width, int height, double pixelsPerMetre)
{
    juce::Image target (juce::Image::RGB, width, height, true);
    juce::Graphics g (target);
    // Any pixel the picture does not cover keeps this background colour, and the later checks read
    // it back to find the picture's edges.
    g.fillAll (juce::Colour (0xff123456));
    image.paint (g, width, height, pixelsPerMetre, room.getViewArea());
    return target;
}
} // namespace

TEST (RoomImagePaint, PlacesThePictureByTheViewArea)
{
    const StageDimensions view = ZolConcertHallA::instance.getViewArea();
    ZolRenderedRoomImage image (ZolConcertHallA::instance.getID(), quadrantPicture(), view);

    // Worked by hand: cx = W / 2, gap = (H - 32 s) / 2, frontY = H - gap - 9 s,
    // left = cx - 20 s, top = frontY - 23 s, size 40 s by 32 s.
    struct Case
    {
        int width, height;
        double scale;
        juce::Rectangle<int> expected;
    };
    // Second case traced: W 1300, H 1000, s 30 gives cx 650, gap (1000 - 960) / 2 = 20, frontY
    // 1000 - 20 - 270 = 710, left 650 - 600 = 50, top 710 - 690 = 20. In the fourth case the gap
    // is (961 - 480) / 2 = 240, so top is 961 - 240 - 135 - 345 = 241.
    const Case cases[] = {
        {1200, 960, 30.0, {0, 0, 1200, 960}},
        {1300, 1000, 30.0, {50, 20, 1200, 960}},
        {1200, 960, 20.0, {200, 160, 800, 640}},
        {1201, 961, 15.0, {300, 241, 600, 480}},
        {800, 600, 50.0, {-600, -500, 2000, 1600}},
        {800, 601, 50.0, {-600, -500, 2000, 1600}}, // gap -999 / 2 rounds toward zero
    };
    for (const auto& c : cases)
        EXPECT_EQ (image.getPaintBounds (c.width, c.height, c.scale, view), c.expected)
            << c.width << " x " << c.height << " at " << c.scale;

    const auto& hall = ZolConcertHallA::instance;
    auto painted = paintArea (image, hall, 1200, 960, 30.0);
    // At scale 30 the bounds cover the whole area, so each corner must show its own quadrant's
    // colour, which proves the picture is drawn unflipped.
    EXPECT_EQ (painted.getPixelAt (0, 0), juce::Colours::red);
    EXPECT_EQ (painted.getPixelAt (1199, 0), juce::Colours::green);
    EXPECT_EQ (painted.getPixelAt (0, 959), juce::Colours::blue);
    EXPECT_EQ (painted.getPixelAt (1199, 959), juce::Colours::white);

    painted = paintArea (image, hall, 1300, 1000, 30.0);
    // With the picture offset by 50, 20, the pixel just before its corner keeps the background.
    // The pixel at 1249, 979 is the last one inside and 1250, 980 lies outside.
    EXPECT_EQ (painted.getPixelAt (49, 19), juce::Colour (0xff123456));
    EXPECT_EQ (painted.getPixelAt (50, 20), juce::Colours::red);
    EXPECT_EQ (painted.getPixelAt (1249, 979), juce::Colours::white);
    EXPECT_EQ (painted.getPixelAt (1250, 980), juce::Colour (0xff123456));
}

TEST (RoomImagePaint, FreeFieldIsBlackAtAnyScaleAndBadBytesDrawNothing)
{
    auto freeField = ZolFreeField::instance.createImage();
    for (const double zoom : {10.0, 35.0, 50.0})
    {
        const auto painted = paintArea (*freeField, ZolFreeField::instance, 300, 200, zoom);
        for (const auto& p : {juce::Point<int> (0, 0), {299, 199}, {150, 100}, {299, 0}})
            EXPECT_EQ (painted.getPixelAt (p.x, p.y), juce::Colours::black);
    }

    // The array, including its terminating zero, is passed as encoded picture bytes that cannot
    // decode, so the picture is invalid and painting must leave the background as it was.
    const char junk[] = "not a picture";
    ZolRenderedRoomImage broken (ZolConcertHallA::instance.getID(), junk, sizeof (junk),
                                 ZolConcertHallA::instance.getViewArea());
    EXPECT_FALSE (broken.getPicture().isValid());
    EXPECT_EQ (paintArea (broken, ZolConcertHallA::instance, 300, 200, 35.0).getPixelAt (150, 100),
               juce::Colour (0xff123456));
}
