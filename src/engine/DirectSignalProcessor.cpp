/*
 * Holds one direct-signal generator and passes the component and render calls on to it. A render
 * set-up replaces the generator only when the frame asks for a different kind, and a replacement
 * is sized for the current configuration before it sees the frame. The static helpers pick the
 * kind and work out the direct-path delay.
 */
#include "engine/DirectSignalProcessor.h"

#include "engine/BasicDirectSignalGenerator.h"
#include "engine/InactiveDirectSignalGenerator.h"
#include "engine/NoPositioningDirectSignalGenerator.h"
#include "engine/SingleChannelDirectSignalGenerator.h"
#include "engine/SoundSourceRenderBuffer.h"

#include <algorithm>

DirectSignalProcessor::~DirectSignalProcessor() = default;

void DirectSignalProcessor::initialize()
{
    // The generator shares this component's configuration, so a new generator can be initialised
    // with the settings already in force.
    if (generator != nullptr)
    {
        generator->configuration = configuration;
        generator->initialize();
    }
}

void DirectSignalProcessor::releaseResources()
{
    if (generator != nullptr)
        generator->releaseResources();
}

DirectSignalProcessor::Kind DirectSignalProcessor::kindFor (const SoundSourceRenderBuffer& frame) noexcept
{
    if (!frame.setup.directSignalOn || frame.renderSets.empty())
        return inactive;
    return frame.setup.directSignalPositioning ? positioned : unpositioned;
}

void DirectSignalProcessor::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    const Kind wanted = kindFor (frame);
    // A set-up of the same kind keeps the existing generator and its state, and only passes the
    // new frame on.
    if (wanted != kind || generator == nullptr)
    {
        generator.reset();
        switch (wanted)
        {
        case positioned:
            generator = std::make_unique<BasicDirectSignalGenerator>();
            break;
        case unpositioned:
            generator = std::make_unique<NoPositioningDirectSignalGenerator>();
            break;
        case inactive:
            generator = std::make_unique<InactiveDirectSignalGenerator>();
            break;
        }
        kind = wanted;
        // Sizes the new generator before its set-up reads the frame.
        initialize();
    }
    generator->initializeRenderSetup (frame);
}

void DirectSignalProcessor::handleNewRenderFrame (const SoundSourceRenderBuffer& frame)
{
    if (generator != nullptr)
        generator->handleNewRenderFrame (frame);
}

int DirectSignalProcessor::directOffsetOf (const SoundSourceRenderBuffer& frame, int sampleRate)
{
    // Zero means not yet computed, so a frame whose true offset is 0 samples is worked out again
    // on every call.
    if (frame.directOffset != 0)
        return frame.directOffset;

    // A render set with no paths counts as 0 m and gives an offset of 0. For example, a shortest
    // path of 10 ms at 48000 Hz gives 480 samples.
    float shortestMs = 10000.0f;
    for (const auto& set : frame.renderSets)
    {
        const float distance = set->paths.empty() ? 0.0f : set->paths.front().distance;
        shortestMs = std::min (shortestMs, distance * SingleChannelDirectSignalGenerator::msPerMetre);
    }
    frame.directOffset = juce::roundToInt ((double) sampleRate * 0.001 * (double) shortestMs);
    return frame.directOffset;
}
