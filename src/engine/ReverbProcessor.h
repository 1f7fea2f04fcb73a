#pragma once

#include "engine/ReverbProcessorChannel.h"

#include <memory>
#include <vector>

struct SoundSourceRenderBuffer;

/** The early reflections of one instance: one channel per render set
   (source-microphone pair), set up by the frame's room and fed with that pair's
   taps. */
class ReverbProcessor
{
public:
    ReverbProcessor() = default;

    /** Chain initialisation (processing suspended): adopts the configuration.
       Channels built for another configuration are dropped, since their buffers
       and rings no longer fit; the next render set-up builds new ones. */
    void initialize (const PlaybackConfiguration& config);

    /** Render set-up for a structural change (the room simulator silent):
       rebuilds the channels when the number of render sets differs, lets the room
       set each one up, hands over the frame's taps and resets everything so that
       they are in force at once. */
    void initializeRenderSetup (const SoundSourceRenderBuffer& frame);

    /** Message thread, while audio runs: the frame's taps to every channel; they
     * fade in by themselves. */
    void handleNewRenderFrame (const SoundSourceRenderBuffer& frame);

    /** With the room simulator silent: snaps the gains and resets every channel.
     */
    void releaseResources();

    /** Audio thread at the start of a block, or with the room simulator silent:
     * the early-reflection gain, ramped over 200 ms on every channel. */
    void setGain (float newGain);

    /** Audio thread: adds channel c's reflections of in into out (the microphone
     * of its routing). */
    void process (int c, const float* in, float* out, int numSamples) noexcept
    {
        if (enabled && c >= 0 && c < (int) channels.size())
            channels[(size_t) c]->process (in, out, numSamples);
    }

    bool isEnabled() const noexcept { return enabled; }
    int getNumChannels() const noexcept { return (int) channels.size(); }
    ReverbProcessorChannel* getChannel (int c) noexcept;

private:
    bool enabled = false;
    float gain = 1.0f;
    PlaybackConfiguration configuration;
    std::vector<std::unique_ptr<ReverbProcessorChannel>> channels;

    JUCE_DECLARE_NON_COPYABLE (ReverbProcessor)
};
