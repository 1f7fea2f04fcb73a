/*
 * Keeps one signal buffer and one pair of ramped left and right gains per microphone. On the
 * message thread, under setupLock, render frames set the group and the microphone count, and the
 * group's mixer value is turned into per-channel gain targets. On the audio thread the buffers are
 * cleared, other stages add into them, and mixInto pans them into output channels 0 and 1. The
 * audio thread takes the published targets at each block, so every change ramps from there.
 */
#include "engine/MicrophoneMixer.h"

#include "dsp/BufferOperations.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "parameters/ZolPluginParameters.h"

namespace
{
/** dest += src x ramp: per sample while the ramp moves, otherwise the constant fast paths. */
void addRamped (float* dest, const float* src, SmoothValue& ramp, int numSamples) noexcept
{
    // While the ramp moves, each sample gets its own gain, so the ramp advances numSamples steps
    // within this block.
    if (ramp.isRunning())
    {
        for (int i = 0; i < numSamples; ++i)
            dest[i] += src[i] * ramp.nextValue();
        return;
    }

    // A settled ramp acts as a constant gain: 0 skips the add entirely and 1 skips the multiply.
    const float g = ramp.target;
    if (g == 0.0f)
        return;
    if (g == 1.0f)
        BufferOperations::add (dest, src, numSamples);
    else
        BufferOperations::addScaled (dest, src, g, numSamples);
}
} // namespace

MicrophoneMixer::MicrophoneMixer (juce::CriticalSection& lock, GroupEnvironment* groups)
    : setupLock (lock), environment (groups)
{
    watch (ZOL::MicrophoneMixer::Parameters.id);
    // Starts on group 1; the instance's own group arrives later through initializeRenderSetup.
    setGroup (1);
}

MicrophoneMixer::~MicrophoneMixer() = default;

int MicrophoneMixer::rampLength() const
{
    // Ramp length in samples, e.g. 0.2 × 48000 = 9600 at 48 kHz.
    return juce::roundToInt (rampSeconds * configuration.getSampleRate());
}

void MicrophoneMixer::setGroup (int group)
{
    GroupEnvironment::followGroup (environment, *this, groupNumber, group);
}

void MicrophoneMixer::initialize()
{
    const juce::ScopedLock sl (setupLock);

    // Existing channels get the new ramp rate here; channels added later set it themselves in
    // setNumMicrophones.
    for (auto* c : channels)
        c->left.rate = c->right.rate = (float) rampLength();

    // Sized for the configured block whatever the microphone count: a host that grows its block
    // re-initialises without any structural frame following.
    microphoneBuffers.setSize (juce::jmax (1, channels.size()),
                               juce::jmax (1, configuration.getMaximumBlockSize()));
    microphoneBuffers.clear();
    // Marking the buffers clear lets clearMicrophoneBuffers skip its work until a writer is handed
    // a buffer.
    buffersClear = true;

    // Re-reads the targets so the channels match the group's current mixer value after the
    // suspension.
    handleParameterChange();
}

void MicrophoneMixer::releaseResources()
{
    for (auto* c : channels)
    {
        // Published targets are taken first, so the snap lands on the newest gains rather than on
        // older ones.
        c->takeTargets();
        c->left.snapToTarget();
        c->right.snapToTarget();
    }
}

void MicrophoneMixer::calculateGains (const MixerChannelParameters& p, float& left, float& right)
{
    p.calculateGains (left, right);
}

void MicrophoneMixer::handleParameterChange()
{
    const juce::ScopedLock sl (setupLock);

    if (auto* set = GroupEnvironment::parametersOf (environment, groupNumber))
        mixerParameters.readFromPluginParameters (*set);
    else
        mixerParameters = {};

    for (int i = 0; i < channels.size(); ++i)
    {
        auto& c = *channels.getUnchecked (i);
        // Microphones beyond the stored channel list use the default settings, e.g. with 3 stored
        // channels and 5 microphones, microphones 3 and 4 get Default.
        c.parameters = i < mixerParameters.channels.size() ? mixerParameters.channels.getReference (i)
                                                           : MixerChannelParameters::Default;
        float left = 0.0f, right = 0.0f;
        calculateGains (c.parameters, left, right);
        // Targets are only published; the audio thread takes them in mixInto at its next block and
        // ramps over rampLength.
        c.leftTarget.set (left);
        c.rightTarget.set (right);
    }
}

void MicrophoneMixer::setNumMicrophones (int count)
{
    // Shrinking drops channels from the end, so lower-numbered microphones keep their settings and
    // ramps.
    while (channels.size() > count)
        channels.removeLast();

    while (channels.size() < count)
    {
        auto* c = channels.add (new MixerChannel());
        float left = 0.0f, right = 0.0f;
        calculateGains (c->parameters, left, right);
        // A new channel starts at its gains with no ramp running, so an added microphone does not
        // fade in.
        c->left.target = c->left.current = left;
        c->right.target = c->right.current = right;
        c->left.rate = c->right.rate = (float) rampLength();
    }

    // Resizing reallocates, which is why this runs only on the setup path with the room simulator
    // silent.
    microphoneBuffers.setSize (juce::jmax (1, count), juce::jmax (1, configuration.getMaximumBlockSize()));
    microphoneBuffers.clear();
    buffersClear = true;
}

void MicrophoneMixer::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    const juce::ScopedLock sl (setupLock);

    // The group number is folded into the valid range before comparing, so an out-of-range frame
    // group already in use is no change.
    const int group = ZOL::PluginInstance::validGroupNumber (frame.group);
    const bool groupChanged = group != groupNumber;
    setGroup (group);

    const int count = frame.routing.microphoneLevels.size();
    const bool countChanged = count != channels.size();
    if (countChanged)
        setNumMicrophones (count);

    // Targets are re-read only when the group or the count changed; an unchanged frame leaves the
    // ramps alone.
    if (groupChanged || countChanged)
        handleParameterChange();
}

void MicrophoneMixer::clearMicrophoneBuffers() noexcept
{
    // Skipped when no buffer was handed out since the last clear, which saves a full clear per
    // block.
    if (buffersClear)
        return;
    for (int ch = 0; ch < microphoneBuffers.getNumChannels(); ++ch)
        juce::FloatVectorOperations::clear (microphoneBuffers.getWritePointer (ch),
                                            microphoneBuffers.getNumSamples());
    buffersClear = true;
}

float* MicrophoneMixer::getBufferForWriting (int microphone) noexcept
{
    // A negative index, or one at or beyond the microphone count, yields null, and callers must
    // check for it.
    if (!juce::isPositiveAndBelow (microphone, channels.size()))
        return nullptr;
    // Handing out a pointer marks the buffers dirty whether or not the caller writes, so the next
    // clear runs.
    buffersClear = false;
    return microphoneBuffers.getWritePointer (microphone);
}

void MicrophoneMixer::mixInto (juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    if (output.getNumChannels() < 2)
        return;
    // Never reads past the microphone buffers, so a block longer than the configured maximum is
    // mixed only up to that length.
    numSamples = juce::jmin (numSamples, microphoneBuffers.getNumSamples());

    float* left = output.getWritePointer (0);
    float* right = output.getWritePointer (1);
    for (int m = 0; m < channels.size(); ++m)
    {
        auto& c = *channels.getUnchecked (m);
        // Taking the targets per block here is where a message-thread change starts its ramp.
        c.takeTargets();
        const float* src = microphoneBuffers.getReadPointer (m);
        // The same microphone signal goes into both outputs, each through its own ramped gain,
        // which gives the pan.
        addRamped (left, src, c.left, numSamples);
        addRamped (right, src, c.right, numSamples);
    }
}
