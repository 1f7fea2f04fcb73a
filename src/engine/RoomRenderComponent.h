#pragma once

struct SoundSourceRenderBuffer;

/** A room-simulator component that learns the scene from render frames. Both calls come from the
    message thread. */
class RoomRenderComponent
{
public:
    virtual ~RoomRenderComponent() = default;

    /** With the room simulator silent: rebuilds for the frame; may allocate. */
    virtual void initializeRenderSetup (const SoundSourceRenderBuffer& frame)
    {
        handleNewRenderFrame (frame);
    }

    /** While audio runs: takes the values of a frame of unchanged structure; must not reallocate
        anything the audio thread uses. */
    virtual void handleNewRenderFrame (const SoundSourceRenderBuffer& frame) { (void) frame; }
};
