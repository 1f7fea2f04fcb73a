#pragma once

#include "geometry/StageDimensions.h"

#include <juce_graphics/juce_graphics.h>

/** A room's picture under the stage. Created, painted and deleted on the message thread. */
class ZolRoomImage
{
public:
    virtual ~ZolRoomImage() = default;

    /** Draws the picture on an area of width x height pixels at pixelsPerMetre, where viewArea, the
        part of the room the area shows, puts it. */
    virtual void paint (juce::Graphics& g, int width, int height, double pixelsPerMetre,
                        const StageDimensions& viewArea) = 0;

    /** The code of the room that made this picture. */
    virtual int getRoomID() = 0;
};
