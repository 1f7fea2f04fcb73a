// A host that sends a block longer than it prepared the plug-in for (VST3 forbids it, LV2's bounded block
// length too; some hosts do it all the same). Prepared for 256 samples, the plug-in gets blocks of 1024
// and of 1000 through each format: in a scene whose output is the input delayed by the reported latency,
// every sample of those blocks must be processed (the delayed input, not the input passed through), and
// the instance must be deleted cleanly afterwards (the sanitizer pass sees any write past a buffer).
#include "SceneState.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int preparedBlockSize = 256;
constexpr int latency = 192;

/** The gain that best maps the input, delayed, onto the output (least squares). */
float delayedGain (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int channel)
{
    double product = 0.0, energy = 0.0;
    for (int i = latency; i < output.getNumSamples(); ++i)
    {
        const double in = input.getSample (channel, i - latency);
        product += in * output.getSample (channel, i);
        energy += in * in;
    }
    return energy > 0.0 ? (float) (product / energy) : 0.0f;
}
} // namespace

static void runHostBlockChecks (Host& host, const juce::PluginDescription& description,
                                const juce::String& formatName, const Options&)
{
    for (const int hostBlockSize : {1024, 1000})
    {
        const juce::String what = "[" + formatName + "] host block of " + juce::String (hostBlockSize)
                                  + " after a preparation for " + juce::String (preparedBlockSize);
        auto instance = host.create (description, rate, preparedBlockSize);
        if (instance == nullptr)
        {
            check (false, what + ": instance");
            continue;
        }
        instance->prepareToPlay (rate, preparedBlockSize);
        if (!makeRoomTransparent (*instance) || !settleTransparent (*instance, preparedBlockSize))
        {
            check (false, what + ": the scene settles to a plain delay");
            continue;
        }

        const auto input = makeTestSignal (4 * hostBlockSize, hostBlockSize);
        const auto output = render (*instance, input, 2, hostBlockSize);
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto gain = delayedGain (input, output, channel);
            const auto match = compareDelayed (input, channel, output, channel, latency, gain);
            check (gain > 0.5f && match.maxError < 1.0e-4f,
                   what + ", channel " + juce::String (channel) + ": processed, the input delayed by "
                       + juce::String (latency) + " samples (gain " + juce::String (gain, 4)
                       + ", largest error " + juce::String (match.maxError, 6) + " at "
                       + juce::String (match.worstIndex) + ")");
        }
        instance->releaseResources();
        instance.reset();
        check (true, what + ": the instance is deleted");
    }
}

static const CheckRegistration registration (77, "host blocks", runHostBlockChecks);
} // namespace testhost
