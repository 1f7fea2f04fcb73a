#pragma once

struct SoundSourceRenderBuffer;

/** What the render-frame hand-over asks of the stage it feeds. Every call comes from the message
    thread, or from a host thread that holds it. */
class RenderListener
{
public:
    virtual ~RenderListener() = default;

    /** True when next cannot be handed to running stages: they must be rebuilt while silent. */
    virtual bool needsBypassFor (const SoundSourceRenderBuffer* next,
                                 const SoundSourceRenderBuffer* current) = 0;

    /** Starts (or reverses) the fade to silence (true) or back (false). */
    virtual void setBypassed (bool shouldBeSilent) = 0;

    /** Silences at once when the audio thread is not inside a block; otherwise does nothing. */
    virtual void tryToForceBypass() = 0;

    /** True when the stage is silent and stays so until setBypassed (false). */
    virtual bool isBypassed() = 0;

    /** Silences the stage before this call returns. When the audio thread has rendered it since it was
        last (re)initialised, waits for its fade while blocks keep coming, and returns true: it was heard.
        Otherwise silences it at once and returns false. */
    virtual bool silenceNow() = 0;

    /** After silenceNow(): back to passing, fading in when it was heard, at full level at once when not. */
    virtual void resumeNow (bool fadeIn) = 0;

    /** With the stage silent: rebuilds for the frame; may allocate. */
    virtual void initializeRenderSetup (const SoundSourceRenderBuffer& frame) = 0;

    /** While audio runs: takes the values of a frame of unchanged structure. */
    virtual void handleNewRenderFrame (const SoundSourceRenderBuffer& frame) = 0;
};
