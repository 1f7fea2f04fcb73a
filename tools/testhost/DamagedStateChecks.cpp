// Damaged projects must never play Inf or NaN. The damaged state chunks kept in tests/fuzz/state-corpus
// (a group output level of 1000 dB, a mixer pan that is a subnormal float) are set through each format's
// own state call, as a host restores a project, and noise is rendered in real time while the plug-in's
// message thread takes the values in: every output sample must be finite, and the instance must play.
#include "OutputHealth.h"
#include "PluginChunk.h"
#include "RealTimeNoise.h"
#include "TestHost.h"

namespace testhost
{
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

        const auto rendered = renderNoiseInRealTime (*instance, rate, blockSize, 1.5, blockSize).health;
        check (rendered.nonFinite == 0 && rendered.peak > 0.0f,
               what + ": plays, every sample finite (" + juce::String (rendered.nonFinite)
                   + " non-finite, peak " + juce::String (rendered.peak, 3) + ")");
        instance->releaseResources();
    }
}

static const CheckRegistration registration (75, "damaged states", runDamagedStateChecks);
} // namespace testhost
