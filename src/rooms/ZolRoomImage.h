#pragma once

#include <juce_graphics/juce_graphics.h>

class StageCanvas;

/** A room's picture under the stage. Created, painted and deleted on the message thread. */
class ZolRoomImage
{
public:
    virtual ~ZolRoomImage() = default;

    /** Draws the picture where the canvas's view area puts it. */
    virtual void paint (juce::Graphics& g, StageCanvas& canvas) = 0;

    /** The code of the room that made this picture. */
    virtual int getRoomID() = 0;
};
