/*
 * Keeps one channel per render set of the frame and passes set-up, frames and gain to each.
 * initializeRenderSetup rebuilds the channels only when their configuration or count no longer
 * fits, has the frame's room set each one up and resets them. handleNewRenderFrame only forwards
 * new taps while audio runs.
 */
#include "engine/ReverbProcessor.h"

#include "engine/SoundSourceRenderBuffer.h"
#include "rooms/ZolRoom.h"

ReverbProcessorChannel* ReverbProcessor::getChannel (int c) noexcept
{
    return c >= 0 && c < (int) channels.size() ? channels[(size_t) c].get() : nullptr;
}

void ReverbProcessor::initialize (const PlaybackConfiguration& config)
{
    configuration = config;
    if (!channels.empty() && !(channels.front()->getConfiguration() == configuration))
        channels.clear();
}

void ReverbProcessor::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    enabled = frame.setup.earlyReflectionsOn;
    if (!enabled)
    {
        channels.clear();
        return;
    }

    const bool stale = !channels.empty() && !(channels.front()->getConfiguration() == configuration);
    // Example: two channels against a frame of three render sets are both dropped, and three new
    // ones are built.
    if (stale || channels.size() != frame.renderSets.size())
    {
        channels.clear();
        for (size_t i = 0; i < frame.renderSets.size(); ++i)
        {
            channels.push_back (std::make_unique<ReverbProcessorChannel> (configuration));
            // New channels start at the stored gain, so a setGain made before they existed still
            // holds.
            channels.back()->setInitialGain (gain);
        }
    }

    for (size_t i = 0; i < channels.size(); ++i)
    {
        auto& channel = *channels[i];
        if (frame.room != nullptr)
            frame.room->setupReverb (channel, frame.setup.reverbSetupValue, (int) i, frame.removeTransients);
        else
            channel.setNumReflectors (0, ReverbProcessorChannel::noReflector, {});

        channel.setRemoveTransients (frame.removeTransients);
        channel.handleNewRenderFrame (frame, (int) i);
        for (int r = 0; r < channel.getNumReflectors(); ++r)
            channel.getReflector (r)->getMultiDelay().setFadeMode (frame.erMorphing);
        // Reset puts the pending gain and the new taps in force without a ramp.
        channel.reset();
    }
}

void ReverbProcessor::handleNewRenderFrame (const SoundSourceRenderBuffer& frame)
{
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i]->handleNewRenderFrame (frame, (int) i);
}

void ReverbProcessor::releaseResources()
{
    for (auto& channel : channels)
        channel->reset();
}

void ReverbProcessor::setGain (float newGain)
{
    // Stored for channels built by a later render set-up.
    gain = newGain;
    for (auto& channel : channels)
        channel->setGain (newGain);
}
