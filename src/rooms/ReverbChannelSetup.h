#pragma once

#include "dsp/ReflectionIR.h"

/** What a room sets up in the early-reflection channel of one source-microphone pair. The engine's
    channel implements it, so that rooms need nothing of the engine. Render set-up, message thread. */
class ReverbChannelSetup
{
public:
    virtual ~ReverbChannelSetup() = default;

    /** No reflector: the channel renders nothing. */
    virtual void setupWithoutReflector() = 0;

    /** One reflector whose ring reaches maxDelayMs, its wall filter on the room's two responses. */
    virtual void setupSingleReflector (float maxDelayMs, const ReflectionIR& wallResponses) = 0;
};
