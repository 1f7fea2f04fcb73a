/*
 * Places a room's stage picture on the canvas. The picture's own view area fixes its size in
 * metres, and the canvas's view area fixes where the front line y = 0 falls.
 */
#include "rooms/ZolRenderedRoomImage.h"

// For a view of depth 40 with offset 15.5, frontDepth is 24.5 m.
ZolRenderedRoomImage::ZolRenderedRoomImage (int code, const juce::Image& image,
                                            const StageDimensions& viewArea)
    : roomCode (code), picture (image), viewWidth (viewArea.width), viewDepth (viewArea.depth),
      frontDepth (viewArea.depth - viewArea.depthOffset)
{
}

ZolRenderedRoomImage::ZolRenderedRoomImage (int code, const void* pngData, size_t pngSize,
                                            const StageDimensions& viewArea)
    : ZolRenderedRoomImage (code, juce::ImageFileFormat::loadFrom (pngData, pngSize), viewArea)
{
}

juce::Rectangle<int> ZolRenderedRoomImage::getPaintBounds (int width, int height, double s,
                                                           const StageDimensions& canvasViewArea) const
{
    // Example with an 800 x 600 canvas, 10 pixels per metre and a 60 x 40 view offset 15.5: cx
    // 400, gap 100, front line at row 500 − 155 = 345, left −300 + 400 = 100, top −245 + 345 =
    // 100, size 600 x 400.
    const int cx = (int) (width * 0.5);
    const int gap = (height - (int) (canvasViewArea.depth * s)) / 2;
    const int frontY = (int) ((height - gap) - canvasViewArea.depthOffset * s);

    // Held in single precision, as the pictures were laid out with.
    const float xl = (float) (-0.5 * viewWidth);
    const float fd = (float) frontDepth;
    const int left = (int) (xl * s) + cx;
    const int top = (int) (-(fd * s)) + frontY;

    // Only the whole part of the scale sets the size, so at 10.7 pixels per metre a 60 m view is
    // 600 pixels wide.
    const int wholeScale = (int) s;
    return {left, top, (int) (viewWidth * wholeScale), (int) (wholeScale * viewDepth)};
}

void ZolRenderedRoomImage::paint (juce::Graphics& g, int width, int height, double pixelsPerMetre,
                                  const StageDimensions& viewArea)
{
    // A picture whose PNG bytes did not decode is invalid and draws nothing.
    if (!picture.isValid())
        return;

    const auto bounds = getPaintBounds (width, height, pixelsPerMetre, viewArea);
    g.drawImage (picture, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 0, 0,
                 picture.getWidth(), picture.getHeight());
}
