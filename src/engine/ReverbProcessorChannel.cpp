/*
 * Renders the early reflections of one source-microphone pair. The room configures the channel
 * through setNumReflectors or the two setup overrides, frames supply taps per reflector, and
 * setRemoveTransients puts a diffusing wall filter before the reflector or removes it. process
 * runs the single reflector into a work buffer chunk by chunk. It then adds that buffer into out
 * through a gain ramp whose target setGain posts and each block applies.
 */
#include "engine/ReverbProcessorChannel.h"

#include "BinaryData.h"
#include "dsp/BufferOperations.h"
#include "engine/SoundSourceRenderBuffer.h"
#include "rooms/ZolRoom.h"

namespace
{
constexpr float gainRampSeconds = 0.2f;
constexpr int diffusorSteps = 100;
} // namespace

ReverbProcessorChannel::ReverbProcessorChannel (const PlaybackConfiguration& config) : configuration (config)
{
    // Ramp length in samples for 200 ms, e.g. 48000 × 0.2 = 9600 at 48 kHz; work covers the
    // largest block.
    gainRamp.rate = (float) juce::roundToInt (configuration.getSampleRate() * gainRampSeconds);
    work.setSize (configuration.getMaximumBlockSize());
}

ReverbProcessorChannel::~ReverbProcessorChannel() = default;

Reflector* ReverbProcessorChannel::getReflector (int i) noexcept
{
    return i >= 0 && i < (int) reflectors.size() ? reflectors[(size_t) i].get() : nullptr;
}

void ReverbProcessorChannel::setNumReflectors (int n, Routing newRouting, std::vector<float> maxDelaysMs)
{
    n = juce::jmax (0, n);
    // An unchanged count and routing keeps the reflectors with their state. Otherwise new ones are
    // created and initialised up to n, and resize deletes any beyond it.
    if (n != (int) reflectors.size() || newRouting != routing)
    {
        routing = newRouting;
        while ((int) reflectors.size() < n)
        {
            reflectors.push_back (std::make_unique<Reflector>());
            reflectors.back()->initialize (configuration);
        }
        reflectors.resize ((size_t) n);
    }

    for (size_t i = 0; i < reflectors.size(); ++i)
    {
        // A reflector without a stated maximum gets the smallest ring; its taps are
        // held within it.
        const double maxMs = i < maxDelaysMs.size() ? (double) maxDelaysMs[i] : 0.0;
        // Ring length in samples, e.g. 50 ms at 48 kHz gives 2400.
        reflectors[i]->getMultiDelay().setMaximumDelay (
            juce::roundToInt (configuration.getSampleRate() * maxMs * 0.001));
    }
}

int ReverbProcessorChannel::tapDelayForReflection (float delayMs, int sampleRate, int fftSize) noexcept
{
    // The wall filter delays by half its FFT size; the tap comes that much
    // earlier. Multiples of 4 keep the taps' reads aligned.
    const int samples = juce::roundToInt (delayMs * ((float) sampleRate * 0.001));
    // Example: 10 ms at 48 kHz is 480 samples; with an FFT size of 256 that is 480 − 128 = 352,
    // already a multiple of 4. 3.3 ms gives 158 − 128 = 30, rounded down to 28. Reflections
    // earlier than the latency clamp to 0.
    return juce::jmax (0, samples - fftSize / 2) & ~3;
}

void ReverbProcessorChannel::setReflections (const std::vector<std::vector<ReflectionParameters>>& lists)
{
    for (size_t i = 0; i < reflectors.size(); ++i)
    {
        auto& reflector = *reflectors[i];
        const int fftSize = reflector.getWallFilter().getConvolver().getFFTSize();
        // A reflector past the end of lists gets an empty matrix and so no taps.
        DelayMatrix taps;
        if (i < lists.size())
            for (const auto& reflection : lists[i])
                taps.add (tapDelayForReflection (reflection.delay, configuration.getSampleRate(), fftSize),
                          reflection.gain);
        reflector.getMultiDelay().setDelayMatrix (taps);
    }
}

void ReverbProcessorChannel::setupWithoutReflector()
{
    setNumReflectors (0, noReflector, {});
}

void ReverbProcessorChannel::setupSingleReflector (float maxDelayMs, const ReflectionIR& wallResponses)
{
    setNumReflectors (1, singleReflector, {maxDelayMs});
    if (auto* reflector = getReflector (0))
        reflector->getWallFilter().setup (wallResponses);
}

void ReverbProcessorChannel::handleNewRenderFrame (const SoundSourceRenderBuffer& frame, int index)
{
    // An index outside the frame's render sets passes a null set to the room.
    const ReflectionRenderSet* set = index >= 0 && index < (int) frame.renderSets.size()
                                         ? frame.renderSets[(size_t) index].get()
                                         : nullptr;
    if (frame.room != nullptr)
        setReflections (frame.room->getDelays (set, frame.setup.reverbSetupValue, index));
    else
        setReflections ({});
}

void ReverbProcessorChannel::setRemoveTransients (bool on)
{
    // Turning off deletes the diffusor and frees its buffer; turning on keeps an existing
    // diffusor, so its state carries over.
    if (!on)
    {
        diffusor.reset();
        diffused.setSize (0);
        return;
    }
    if (diffusor != nullptr)
        return;

    diffusor = std::make_unique<WallFilter>();
    diffusor->initialize (configuration);
    diffusor->setup (ReflectionIR (BinaryData::Diffusor_1_wav, BinaryData::Diffusor_1_wavSize,
                                   BinaryData::Diffusor_2_wav, BinaryData::Diffusor_2_wavSize,
                                   diffusorSteps));
    diffused.setSize (configuration.getMaximumBlockSize());
}

void ReverbProcessorChannel::processSingleReflector (const float* in, float* out, int numSamples) noexcept
{
    if (reflectors.empty())
        return;

    auto& reflector = *reflectors.front();
    if (diffusor == nullptr)
    {
        reflector.processAdd (in, out, numSamples);
        return;
    }

    for (int done = 0; done < numSamples;)
    {
        // Chunks of at most diffused's size; the diffusor's output feeds the reflector and adds
        // nothing to out directly.
        const int n = juce::jmin (numSamples - done, diffused.getSize());
        if (n < 1)
            return;
        juce::FloatVectorOperations::clear (diffused.getData(), n);
        diffusor->getConvolver().processAdd (in + done, diffused.getData(), n);
        reflector.processAdd (diffused.getData(), out + done, n);
        done += n;
    }
}

void ReverbProcessorChannel::process (const float* in, float* out, int numSamples) noexcept
{
    // Applied every block, even without output, so the target is current once a reflector exists.
    gainTarget.applyTo (gainRamp);
    if (routing != singleReflector)
        return;

    for (int done = 0; done < numSamples;)
    {
        const int n = juce::jmin (numSamples - done, work.getSize());
        if (n < 1)
            return;

        float* const w = work.getData();
        juce::FloatVectorOperations::clear (w, n);
        processSingleReflector (in + done, w, n);

        float* const dest = out + done;
        // A running ramp advances per sample. At rest, target 1 adds unscaled, target 0 adds
        // nothing and any other target scales.
        if (gainRamp.isRunning())
        {
            for (int i = 0; i < n; ++i)
                dest[i] += w[i] * gainRamp.nextValue();
        }
        else if (gainRamp.target == 1.0f)
        {
            BufferOperations::add (dest, w, n);
        }
        else if (gainRamp.target != 0.0f)
        {
            BufferOperations::addScaled (dest, w, gainRamp.target, n);
        }
        done += n;
    }
}

void ReverbProcessorChannel::setInitialGain (float gain) noexcept
{
    // Any target still pending from setGain is taken and dropped, so the next block does not ramp
    // away from this gain.
    float discarded;
    gainTarget.take (discarded);
    gainRamp.target = gain;
    gainRamp.snapToTarget();
}

void ReverbProcessorChannel::reset()
{
    // Takes the pending target and jumps to it, so the channel resumes at its gain without a ramp.
    gainTarget.applyTo (gainRamp);
    gainRamp.snapToTarget();
    if (diffusor != nullptr)
        diffusor->getConvolver().releaseResources();
    for (auto& reflector : reflectors)
        reflector->releaseResources();
}
