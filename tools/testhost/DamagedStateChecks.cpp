// Damaged projects must never play Inf or NaN. The damaged state chunks kept in tests/fuzz/state-corpus
// (a group output level of 1000 dB, a mixer pan that is a subnormal float) are set through each format's
// own state call, as a host restores a project, and noise is rendered in real time while the plug-in's
// message thread takes the values in: every output sample must be finite, and the instance must play.
#include "OutputHealth.h"
#include "PluginChunk.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
/** Noise through the instance for `seconds`, paced to the wall clock so that the plug-in's timers (the
    scene render, the frame hand-over, the parameter ticks) run in between as in a host. */
OutputHealth renderNoiseInRealTime (juce::AudioPluginInstance& instance, double rate, int blockSize,
                                    double seconds, int seed)
{
    OutputHealth result;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (seed);
    const double blockMs = 1000.0 * blockSize / rate;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    for (int b = 0; b * blockMs < seconds * 1000.0; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                block.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
        instance.processBlock (block, midi);
        result.scan (block);

        const auto due = start + (b + 1) * blockMs;
        if (const auto wait = due - juce::Time::getMillisecondCounterHiRes(); wait > 1.0)
            juce::Thread::sleep ((int) wait);
    }
    return result;
}
} // namespace

static void runDamagedStateChecks (Host& host, const juce::PluginDescription& description,
                                   const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] damaged project";
    const auto files = juce::File (LUMARIS_STATE_CORPUS_DIR).findChildFiles (juce::File::findFiles, false);
    check (files.size() >= 2, tag + ": the kept damaged chunks are found");

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    for (const auto& file : files)
    {
        const juce::String what = tag + " " + file.getFileName();
        juce::MemoryBlock chunk;
        auto instance = host.create (description, rate, blockSize);
        if (instance == nullptr || !file.loadFileAsData (chunk))
        {
            check (false, what + ": instance and chunk");
            continue;
        }
        instance->prepareToPlay (rate, blockSize);

        const auto state = withPluginChunk (getState (*instance), chunk);
        check (!state.isEmpty(), what + ": set into the host's state");
        instance->setStateInformation (state.getData(), (int) state.getSize());

        const auto rendered = renderNoiseInRealTime (*instance, rate, blockSize, 1.5, blockSize);
        check (rendered.nonFinite == 0 && rendered.peak > 0.0f,
               what + ": plays, every sample finite (" + juce::String (rendered.nonFinite)
                   + " non-finite, peak " + juce::String (rendered.peak, 3) + ")");
        instance->releaseResources();
    }
}

static const CheckRegistration registration (75, "damaged states", runDamagedStateChecks);
} // namespace testhost
