// Host automation lands on the block the host makes it for, also in a render that runs as fast as the
// machine goes (nothing the audio needs may wait on the plug-in's timers), and a state taken right
// after a host write holds it.
#include "DispatchMessages.h"
#include "SceneState.h"
#include "TestHost.h"

#include <cmath>

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int latency = 192;
constexpr int rampLength = 9600; // 200 ms gain ramps; the delay case glides for less
constexpr int changeAt = 100 * blockSize;
constexpr int checkedAfterRamp = 4800;
constexpr float makeUpGain = 1.678804f;

/** One host parameter written at changeAt; what the output must be before and once the ramp is over. */
struct Case
{
    const char* name;
    float normalised;
    bool earlyReflectionsOnly; // otherwise the room simulator is transparent
    float gains[2];            // after the change, over the make-up gain
    int delays[2];             // after the change, beyond the latency
};

// Written out from the parameters' ranges: offsets -20..20 dB and -15..15 ms, levels down to -100 dB.
const Case cases[] = {
    {"GainOffset LR", 1.0f, false, {0.1f, 1.0f}, {0, 0}},            // +20 dB: the left channel 20 dB down
    {"DelayOffset LR", 16.0f / 30.0f, false, {1.0f, 1.0f}, {48, 0}}, // +1 ms: the left one 48 samples late
    {"DirectSignal Level", 0.0f, false, {0.0f, 0.0f}, {0, 0}},
    {"Early Reflections Level", 0.0f, true, {0.0f, 0.0f}, {0, 0}},
    {"Output Gain", 0.0f, false, {0.0f, 0.0f}, {0, 0}},
};

/** Early reflections alone: noise until the output sounds for a few blocks in a row (the frames come
    from the plug-in's message thread), given up after a generous deadline. */
bool settleEarlyReflectionsOnly (juce::AudioPluginInstance& instance)
{
    if (!applyValues (instance, {{fourCC ("RoSS"), roomSimulatorSetup (false, true, true)},
                                 {fourCC ("AirA"), airAbsorption (0.0, true)}}))
        return false;

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (7);
    int soundingBlocks = 0;
    return dispatchMessagesUntil (
        [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, random.nextFloat() - 0.5f);
            instance.processBlock (block, midi);
            soundingBlocks = block.getMagnitude (0, blockSize) > 0.0f ? soundingBlocks + 1 : 0;
            return soundingBlocks >= 40;
        });
}

/** Renders the input block by block without pause, writing the parameter before the block at changeAt
    as a host's automation does. */
juce::AudioBuffer<float> renderWithChange (juce::AudioPluginInstance& instance,
                                           const juce::AudioBuffer<float>& input,
                                           juce::AudioProcessorParameter& parameter, float normalised)
{
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        if (start == changeAt)
            parameter.setValue (normalised);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, start, blockSize);
        instance.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, blockSize);
    }
    return output;
}

/** Largest difference in [from, to) from the input delayed by latency + delays[ch] times the gains. */
float largestError (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, int from,
                    int to, const float (&gains)[2], const int (&delays)[2])
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
        {
            const int source = i - latency - delays[ch];
            const float expected = source >= 0 ? input.getSample (ch, source) * gains[ch] * makeUpGain : 0.0f;
            largest = juce::jmax (largest, std::abs (output.getSample (ch, i) - expected));
        }
    return largest;
}

void checkAutomationLands (Host& host, const juce::PluginDescription& description, const juce::String& tag,
                           const Case& c)
{
    const juce::String what = tag + " " + c.name + " automated at sample " + juce::String (changeAt);
    auto instance = host.create (description, rate, blockSize);
    auto* parameter = instance != nullptr ? parameterNamed (*instance, c.name) : nullptr;
    if (parameter == nullptr || !setInputChannels (*instance, 2))
    {
        check (false, what + ": the instance loads with the parameter and a stereo input");
        return;
    }
    instance->prepareToPlay (rate, blockSize);
    const bool settled = c.earlyReflectionsOnly
                             ? settleEarlyReflectionsOnly (*instance)
                             : makeRoomTransparent (*instance) && settleTransparent (*instance, blockSize);
    if (!settled)
    {
        check (false, what + ": the instance sounds before the render");
        return;
    }

    const int landed = changeAt + blockSize + rampLength;
    const int length = (landed + checkedAfterRamp + blockSize - 1) / blockSize * blockSize;
    const auto input = makeTestSignal (length, 11);
    const auto output = renderWithChange (*instance, input, *parameter, c.normalised);
    instance->releaseResources();

    if (c.earlyReflectionsOnly)
    {
        const float before = output.getMagnitude (changeAt - 4 * blockSize, 4 * blockSize);
        const float after = output.getMagnitude (landed, length - landed);
        check (before > 0.0f && after == 0.0f,
               what + ": sounds before, silent from one block and the ramp later (peak before "
                   + juce::String (before) + ", after " + juce::String (after) + ")");
        return;
    }

    const float unchanged[2] = {1.0f, 1.0f};
    const int undelayed[2] = {0, 0};
    const float before = largestError (input, output, 0, changeAt, unchanged, undelayed);
    const float after = largestError (input, output, landed, length, c.gains, c.delays);
    check (before < 1.0e-5f && after < 1.0e-5f,
           what + ": untouched before, in force from one block and the ramp later (largest error before "
               + juce::String (before) + ", after " + juce::String (after) + ")");
}

/** Written out from the parameter's range: -100..12 dB with a skew of 2.2. */
double levelDbFor (float normalised)
{
    return -100.0 + 112.0 * std::pow ((double) normalised, 1.0 / (double) 2.2f);
}

void checkStateRightAfterAHostWrite (Host& host, const juce::PluginDescription& description,
                                     const juce::String& tag)
{
    const juce::String what = tag + " a state taken right after a host write of the output gain";
    auto instance = host.create (description, rate, blockSize);
    auto* gain = instance != nullptr ? parameterNamed (*instance, "Output Gain") : nullptr;
    if (gain == nullptr)
    {
        check (false, what + ": the instance loads with the parameter");
        return;
    }
    instance->prepareToPlay (rate, blockSize);

    // The host hands the write over with the next block, then asks for the state before any message
    // could have been dispatched.
    const float normalised = 0.25f;
    gain->setValue (normalised);
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    instance->processBlock (block, midi);

    Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    const bool read = splitChunk (pluginChunk (getState (*instance)), instanceBlock, groupBlock, rest);
    const auto stored = blockValue (instanceBlock, fourCC ("PiOG"));
    check (read && stored.isDouble() && std::abs ((double) stored - levelDbFor (normalised)) < 1.0e-4,
           what + " holds it (" + stored.toString() + " dB, written " + juce::String (levelDbFor (normalised))
               + " dB)");
    instance->releaseResources();
}
} // namespace

static void runAutomationChecks (Host& host, const juce::PluginDescription& description,
                                 const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] unpaced render:";
    for (const auto& c : cases)
        checkAutomationLands (host, description, tag, c);
    checkStateRightAfterAHostWrite (host, description, "[" + formatName + "]");
}

static const CheckRegistration registration (45, "automation", runAutomationChecks);
} // namespace testhost
