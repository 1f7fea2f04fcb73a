/*
 * Checks that lowering "Output Gain" reaches the output as a smooth fade rather than a step. The
 * room simulator is first reduced to a transparent delay and a constant 1 is fed in, so each
 * output sample is the gain in force at that moment. The normalised value is then halved, and
 * blocks are rendered until the fade length plus four blocks have passed since the output first
 * moved. The output must settle lower, with no sample-to-sample step much above an even 200 ms
 * ramp and both channels equal.
 */
#include "DispatchMessages.h"
#include "SceneState.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
// 9600 / 256 is 37 in integer division, so the loop below stops after 41 counted blocks.
constexpr int fadeLength = 9600; // 200 ms at 48 kHz
// The level a constant 1 comes out at with the gain at 0 dB: +4.5 dB is 10^(4.5/20).
constexpr float makeUpGain = 1.678804f;

/** One block of a constant 1 on both inputs; returns the block. */
juce::AudioBuffer<float> processOnes (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, blockSize);
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
    return block;
}
} // namespace

static void runFadeChecks (Host& host, const juce::PluginDescription& description,
                           const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] output gain change";
    auto instance = host.create (description, rate, blockSize);
    if (instance == nullptr)
    {
        check (false, tag + ": instance loads");
        return;
    }
    auto* gain = parameterNamed (*instance, "Output Gain");
    check (gain != nullptr, tag + ": the host sees \"Output Gain\"");
    if (gain == nullptr)
        return;

    setInputChannels (*instance, 2);
    instance->prepareToPlay (rate, blockSize);
    check (makeRoomTransparent (*instance) && settleTransparent (*instance, blockSize),
           tag + ": the room simulator reduced to its delay passes the signal");
    // Eight blocks (2048 samples) run through before the reference sample is read.
    for (int b = 0; b < 8; ++b)
        processOnes (*instance);
    const float before = processOnes (*instance).getSample (0, blockSize - 1);
    check (std::abs (before - makeUpGain) < 1.0e-6f,
           tag + ": 0 dB gives +4.5 dB (" + juce::String (before) + ")");

    // The change reaches the chain with the next block; the fade then runs over the blocks that follow.
    // A lower setting by its normalised value (not every format converts text back).
    gain->setValueNotifyingHost (gain->getValue() * 0.5f);
    std::vector<float> left;
    bool equalChannels = true;
    // Stays -1 until a block's last sample differs from before, then counts every block including
    // that one.
    int blocksAfterChange = -1;
    dispatchMessagesUntil (
        [&]
        {
            const auto block = processOnes (*instance);
            for (int i = 0; i < blockSize; ++i)
            {
                left.push_back (block.getSample (0, i));
                equalChannels = equalChannels && block.getSample (0, i) == block.getSample (1, i);
            }
            if (blocksAfterChange >= 0 || left.back() != before)
                ++blocksAfterChange;
            return blocksAfterChange >= fadeLength / blockSize + 4;
        });

    const float after = left.empty() ? before : left.back();
    // Needs more than one block recorded, so the last blockSize samples come after the change
    // began.
    bool settled = left.size() > (size_t) blockSize;
    for (size_t i = left.size() - juce::jmin (left.size(), (size_t) blockSize); i < left.size(); ++i)
        settled = settled && left[i] == after;
    check (blocksAfterChange >= 0 && settled && after < before,
           tag + " arrives and settles at a lower gain (" + juce::String (after) + ")");

    // An even ramp falls by (before - after) / 9600 each sample; for a drop of 0.96 that is
    // 0.0001, so 0.00015 plus 0.00001 is allowed.
    const float allowedStep = 1.5f * (before - after) / (float) fadeLength + 1.0e-5f;
    float largestStep = 0.0f;
    for (size_t i = 1; i < left.size(); ++i)
        largestStep = juce::jmax (largestStep, std::abs (left[i] - left[i - 1]));
    check (largestStep <= allowedStep, tag + " fades without a step (largest " + juce::String (largestStep)
                                           + ", a 200 ms fade allows " + juce::String (allowedStep) + ")");
    check (equalChannels, tag + " applies the same gain to both channels");
    instance->releaseResources();
}

static const CheckRegistration registration (40, "fades", runFadeChecks);
} // namespace testhost
