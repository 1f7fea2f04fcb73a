/*
 * Passes each render set's direct signal from its room input to its microphone's mix buffer, using
 * one child processor per render set. initializeRenderSetup resizes the children to the frame's
 * render sets. handleNewRenderFrame then gives each child its set along with one offset shared by
 * all of them.
 */
#include "engine/BasicDirectSignalGenerator.h"

#include "engine/DirectSignalProcessor.h"
#include "engine/MicrophoneMixer.h"
#include "engine/RoomSimulatorInputRouter.h"
#include "engine/SoundSourceRenderBuffer.h"

void BasicDirectSignalGenerator::initialize()
{
    // The configuration is copied first, so the children initialize with the current one.
    children.configuration = configuration;
    children.initialize();
}

void BasicDirectSignalGenerator::releaseResources()
{
    children.releaseResources();
}

void BasicDirectSignalGenerator::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    children.configuration = configuration;
    children.resize ((int) frame.renderSets.size());
    handleNewRenderFrame (frame);
}

void BasicDirectSignalGenerator::handleNewRenderFrame (const SoundSourceRenderBuffer& frame)
{
    // The offset depends only on the frame and the sample rate, so it is the same for every child.
    const int offset = DirectSignalProcessor::directOffsetOf (frame, configuration.getSampleRate());
    // When a frame has more sets than there are children, only the first children.size() of its
    // sets are applied.
    const int count = juce::jmin (children.size(), (int) frame.renderSets.size());
    for (int i = 0; i < count; ++i)
        children[i].setParameters (*frame.renderSets[(size_t) i], offset);
}

void BasicDirectSignalGenerator::setGain (float gain)
{
    for (int i = 0; i < children.size(); ++i)
        children[i].setGain (gain);
}

void BasicDirectSignalGenerator::process (juce::AudioBuffer<float>&, RoomSimulatorInputRouter& router,
                                          MicrophoneMixer& mixer, juce::AudioBuffer<float>& output,
                                          int numSamples)
{
    // Only the pairs covered by both the children and the router's routings are processed.
    const int count = juce::jmin (children.size(), router.getNumRoutings());
    for (int i = 0; i < count; ++i)
    {
        const float* source = router.getRoomInput (i);
        float* dest = mixer.getBufferForWriting (router.getMicrophoneIndex (i));
        // A routing without a room input or a mix buffer is skipped for this block.
        if (source != nullptr && dest != nullptr)
            children[i].processInto (source, dest, numSamples);
    }

    // The microphone mix adds into the output, which must start from silence.
    output.clear();
}
