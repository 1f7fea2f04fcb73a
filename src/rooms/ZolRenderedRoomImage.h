#pragma once

#include "rooms/ZolRoomImage.h"
#include "geometry/StageDimensions.h"

/** A picture at 30 pixels per metre covering a room's view area: x from -width/2 to width/2 and y from
    -depthOffset (bottom row) to depth - depthOffset (top row). */
class ZolRenderedRoomImage : public ZolRoomImage
{
public:
    ZolRenderedRoomImage (int roomCode, const juce::Image& picture, const StageDimensions& viewArea);

    /** Decodes the picture from PNG bytes; bytes that do not decode give a picture that draws nothing. */
    ZolRenderedRoomImage (int roomCode, const void* pngData, size_t pngSize, const StageDimensions& viewArea);

    void paint (juce::Graphics& g, int width, int height, double pixelsPerMetre,
                const StageDimensions& viewArea) override;
    int getRoomID() override { return roomCode; }

    const juce::Image& getPicture() const { return picture; }

    /** Where paint puts the picture on a canvas of width x height pixels. */
    juce::Rectangle<int> getPaintBounds (int width, int height, double pixelsPerMetre,
                                         const StageDimensions& canvasViewArea) const;

private:
    int roomCode;
    juce::Image picture;
    double viewWidth;
    double viewDepth;
    double frontDepth; // how far the picture reaches behind the front line
};
