/*
 * Corrects the level and time difference between the two channels with one delay line and gain per
 * channel, wrapped in a cross-fading switch with no dry delay. Host offsets are polled at the
 * start of each block and on release, and turned into ramp targets. The switch is updated from the
 * message thread. Entering the fade toward active empties the lines.
 */
#include "engine/InputOffset.h"

#include "dsp/BufferOperations.h"
#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

namespace
{
constexpr float silenceDb = -100.0f;

float linearGain (float dB) noexcept
{
    // At or below -100 dB the gain is silence. For example, -6 dB gives about 0.501.
    return dB > silenceDb ? std::pow (10.0f, dB / 20.0f) : 0.0f;
}
} // namespace

InputOffset::InputOffset (PluginParameters& instanceParameters)
    : parameters (instanceParameters), gainOffset (instanceParameters, ZOL::InputOffset::GainOffsetLR),
      delayOffset (instanceParameters, ZOL::InputOffset::DelayOffsetLR)
{
    bypasser.setListener (this);
    // The list lets initialize() size the lines and the switch in one call.
    components.add (&delayLines);
    components.add (&bypasser);

    watch (ZOL::InputOffset::Bypass.id);
    parameters.addListener (this);
}

void InputOffset::initialize()
{
    for (int c = 0; c < 2; ++c)
    {
        // The limits must be in place before initializeAll(), which sizes the lines from them.
        delayLines[c].maximumDelayMs = maximumDelayMs;
        delayLines[c].gainRampMs = gainRampMs;
        delayLines[c].glideMsPerSample = glideMsPerSample;
    }
    components.initializeAll (configuration);

    // The targets are in samples of the new rate.
    gainOffset.attach();
    delayOffset.attach();
    handleParameterChange();
    // Runs last, so the targets just set are reached at once, with no glide or fade.
    releaseResources();
}

void InputOffset::releaseResources()
{
    followHostOffsets();
    delayLines.releaseResources();
    bypasser.releaseResources();
}

void InputOffset::handleParameterChange()
{
    bypasser.setBypassed (parameters.getValue<bool> (ZOL::InputOffset::Bypass));
}

void InputOffset::setParameters (const InputOffsetParameters& newValues, bool bypassed)
{
    setOffsets (newValues);
    bypasser.setBypassed (bypassed);
}

void InputOffset::followHostOffsets() noexcept
{
    // Both watches look every time: each must see the value the other's change is combined with.
    const bool gainMoved = gainOffset.changed();
    const bool delayMoved = delayOffset.changed();
    if (gainMoved || delayMoved)
        setOffsets ({(float) gainOffset.value(), (float) delayOffset.value()});
}

void InputOffset::setOffsets (const InputOffsetParameters& newValues) noexcept
{
    values = newValues;
    const float g = values.gainOffset;
    const float d = values.delayOffset;

    // Only the louder channel is attenuated and only the earlier one delayed; nothing is amplified.
    // A value that is not a number falls through every comparison and corrects nothing.
    const float gainsDb[2] = {g >= 0.0f ? -g : 0.0f, g < 0.0f ? g : 0.0f};
    const float delaysMs[2] = {d > 0.0f ? d : 0.0f, d < 0.0f ? -d : 0.0f};

    const int sampleRate = configuration.getSampleRate();
    for (int c = 0; c < 2; ++c)
    {
        // For example, d = -20 delays the right channel by the 15 ms limit, which is 720 samples
        // at 48000 Hz.
        const float ms = juce::jmin (delaysMs[c], maximumDelayMs);
        delayLines[c].delay.setTarget ((float) juce::roundToInt ((float) sampleRate * ms * 0.001f));
        delayLines[c].gain.setTarget (linearGain (gainsDb[c]));
    }
}

void InputOffset::bypassStateChanged()
{
    // While the switch rests bypassed, process() skips the lines, so their rings still hold audio
    // from before the bypass.
    if (bypasser.getState() == Bypasser::fadingToActive)
        delayLines.releaseResources();
}

void InputOffset::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numSamples)
{
    if (numSamples < 1 || input.getNumChannels() < 2 || output.getNumChannels() < 2)
        return;

    followHostOffsets();
    // Must come before the rest check, or a request to become active would never be seen while the
    // stage is skipped.
    bypasser.takeRequest();

    if (bypasser.isBypassedAtRest())
    {
        // When input and output are the same buffer, the audio is already in place.
        if (&input != &output)
            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, 0, input, c, 0, numSamples);
        return;
    }

    // The dry copy is taken before the lines write output, which may be the input buffer itself.
    bypasser.inputSignal (input, numSamples);

    for (int c = 0; c < 2; ++c)
    {
        auto& line = delayLines[c];
        float* out = output.getWritePointer (c);
        BufferOperations::applyDelay (out, input.getReadPointer (c), line.ring, line.delay, numSamples);
        BufferOperations::applyGain (out, line.gain, numSamples);
    }

    bypasser.outputSignal (output, numSamples);
}
