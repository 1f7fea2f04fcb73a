/*
 * Filters two channels for air absorption. Each channel has a filter, a dry delay matching the
 * filter's latency, and a bypasser that switches between them. Render frames set the filters'
 * design distance and the switch targets. Each block, every channel reads its mode from its own
 * bypasser and runs the dry delay, the filter, or both while fading. previousModes remembers last
 * block's mode, and channelEnteringFade names the channel in fade, so bypassStateChanged clears
 * only the path that sat idle.
 */
#include "engine/ZolAirAbsorption.h"

namespace
{
// The direct path's length in metres from its offset, at the 330 m/s the filter was voiced for.
constexpr double designSpeedOfSound = 330.0;
constexpr double distanceShift = 6.0;
constexpr double metresPerUnitAmount = 40.0;
constexpr double positiveAmountScale = 0.02;
constexpr double negativeAmountScale = 0.01;
} // namespace

ZolAirAbsorption::ZolAirAbsorption()
{
    // Every bypasser reports its fade start to this stage.
    for (auto& bypasser : bypassers)
        bypasser.setListener (this);
}

void ZolAirAbsorption::initialize()
{
    sampleRate = configuration.getSampleRate();
    // Clamped to 1 so the ring length is still defined when the configuration reports no block
    // size.
    const int blockSize = juce::jmax (1, configuration.getMaximumBlockSize());

    for (int c = 0; c < 2; ++c)
    {
        filters[c].initialize (configuration);
        bypassers[c].initialize (configuration);
        dryDelays[c].setup (latency, StaticDelay::ringLengthFor (latency, blockSize));
    }
    // Clears all paths and resynchronises previousModes with the freshly set-up switches.
    releaseResources();
}

void ZolAirAbsorption::releaseResources()
{
    for (int c = 0; c < 2; ++c)
    {
        filters[c].releaseResources();
        bypassers[c].reset();
        dryDelays[c].reset();
        // The stored mode matches the switch's resting state, so the next fade clears the right
        // path.
        previousModes[c] = modeOf (bypassers[c]);
    }
}

// Example: an offset of 4800 samples at 48000 Hz gives 0.1 s × 330 = 33 m, then 33 − 6 = 27 m;
// amount 50 adds 50 × 40 × 0.02 = 40 m, giving 67 m; amount −50 adds −20 m, giving 7 m.
double ZolAirAbsorption::absorptionDistance (const AirAbsorptionParameters& parameters,
                                             int directOffsetSamples, int rate) noexcept
{
    const double amount = parameters.getLimitedAmount();
    const double scale = amount >= 0.0 ? positiveAmountScale : negativeAmountScale;
    // A negative offset counts as 0, and a zero rate leaves only −6 m plus the amount term.
    const double directPath =
        rate > 0 ? (double) juce::jmax (0, directOffsetSamples) / (double) rate * designSpeedOfSound : 0.0;
    return directPath - distanceShift + amount * metresPerUnitAmount * scale;
}

void ZolAirAbsorption::handleNewRenderFrame (const AirAbsorptionParameters& parameters,
                                             int directOffsetSamples)
{
    // Off returns before any design, so the filters keep their last distance for when the switch
    // turns on again.
    if (parameters.off)
    {
        for (auto& bypasser : bypassers)
            bypasser.setBypassed (true);
        return;
    }

    const double distance = absorptionDistance (parameters, directOffsetSamples, sampleRate);
    for (auto& filter : filters)
        filter.setAbsorption (distance);
    for (auto& bypasser : bypassers)
        bypasser.setBypassed (false);
}

void ZolAirAbsorption::initializeRenderSetup (const AirAbsorptionParameters& parameters,
                                              int directOffsetSamples)
{
    handleNewRenderFrame (parameters, directOffsetSamples);
    // Order matters: the targets are set first, then releaseResources makes them take effect
    // without a fade.
    releaseResources();
}

ZolAirAbsorption::Mode ZolAirAbsorption::modeOf (const SingleChannelBypasser& bypasser) noexcept
{
    if (bypasser.getWetGain().isRunning())
        return Mode::fading;
    // Not fading, a dry gain target of 1 means the dry path; any other target means the filtered
    // path.
    return bypasser.getDryGain().target == 1.0f ? Mode::dry : Mode::filtered;
}

void ZolAirAbsorption::bypassStateChanged()
{
    // Only the path that sat idle holds stale samples; the one that was running carries on, so the
    // fade starts without a gap.
    const int c = channelEnteringFade;
    // -1 means the callback did not arrive from a channel's fade branch, so nothing is cleared.
    if (c < 0)
        return;

    // A channel that was fading already had both paths running, so neither is cleared.
    if (previousModes[c] == Mode::dry)
        filters[c].releaseResources();
    else if (previousModes[c] == Mode::filtered)
        dryDelays[c].reset();
}

void ZolAirAbsorption::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                int numSamples)
{
    // Only the first two channels are copied, and only when the buffers differ.
    if (&input != &output)
        for (int c = 0; c < juce::jmin (2, input.getNumChannels(), output.getNumChannels()); ++c)
            output.copyFrom (c, 0, input, c, 0, numSamples);
    process (output, numSamples);
}

void ZolAirAbsorption::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Nothing is processed before initialize() has set a rate, or with fewer than two channels.
    if (numSamples < 1 || sampleRate <= 0 || buffer.getNumChannels() < 2)
        return;

    for (int c = 0; c < 2; ++c)
        processChannel (c, buffer.getWritePointer (c), numSamples);
}

void ZolAirAbsorption::processChannel (int c, float* samples, int numSamples) noexcept
{
    auto& bypasser = bypassers[c];
    bypasser.takeRequest();

    // Each channel follows its own switch: both always get the same targets, but a pair of requests
    // written between the two channels' blocks reaches them one block apart.
    const Mode mode = modeOf (bypasser);
    switch (mode)
    {
    case Mode::dry:
        dryDelays[c].process (samples, samples, numSamples);
        break;

    case Mode::filtered:
        filters[c].process (samples, samples, numSamples);
        break;

    case Mode::fading:
    {
        // Set only around inputSignal, so bypassStateChanged, when called during it, knows which
        // channel entered the fade.
        channelEnteringFade = c;
        const int state = bypasser.inputSignal (samples, numSamples);
        channelEnteringFade = -1;

        // Except when inputSignal returns activeAtRest, the dry copy is delayed by the filter's
        // latency so both copies line up when outputSignal combines them.
        if (state != SingleChannelBypasser::activeAtRest)
        {
            float* dry = bypasser.getDryChannel();
            dryDelays[c].process (dry, dry, numSamples);
        }
        filters[c].process (samples, samples, numSamples);
        bypasser.outputSignal (samples, numSamples);
        break;
    }
    }
    // Kept for the next block's bypassStateChanged.
    previousModes[c] = mode;
}
