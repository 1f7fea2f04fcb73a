#include "PluginChunk.h"
#include "SceneState.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
constexpr int reportedLatency = 192;
constexpr float makeUpGain = 1.678804f; // an instance at 0 dB output level adds +4.5 dB

void checkDelayedOutput (juce::AudioPluginInstance& instance, const juce::String& tag, double rate,
                         int blockSize, int numInputs)
{
    instance.releaseResources();
    if (!setInputChannels (instance, numInputs))
    {
        check (false, tag + " accepts " + juce::String (numInputs) + " input channel(s)");
        return;
    }
    instance.prepareToPlay (rate, blockSize);
    const juce::String what = tag + " " + juce::String (rate / 1000.0, 1) + " kHz, block "
                              + juce::String (blockSize) + (numInputs == 1 ? ", mono in" : ", stereo in");
    // A re-prepared room simulator stays silent until its next frame is installed and faded in.
    if (!settleTransparent (instance, blockSize))
    {
        check (false, what + ": the room simulator passes the signal again after preparation");
        return;
    }

    const int numSamples = juce::jmax (4 * blockSize, 8192);
    const auto input = makeTestSignal (numSamples, blockSize + (int) rate);
    const auto output = render (instance, input, numInputs, blockSize);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto match =
            compareDelayed (input, numInputs == 1 ? 0 : ch, output, ch, reportedLatency, makeUpGain);
        check (match.maxError < 1.0e-6f, what + ": channel " + juce::String (ch + 1)
                                             + " is the input delayed by " + juce::String (reportedLatency)
                                             + " at +4.5 dB (max error " + juce::String (match.maxError)
                                             + " at " + juce::String (match.worstIndex) + ")");
    }
}
} // namespace

static void runBasicChecks (Host& host, const juce::PluginDescription& description,
                            const juce::String& formatName, const Options& options)
{
    const juce::String tag = "[" + formatName + "]";
    check (description.name == "Lumaris 2", tag + " name is \"" + description.name + "\"");
    const auto placeAndSeating = [] (juce::AudioPluginInstance& instance)
    {
        Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        splitChunk (pluginChunk (getState (instance)), instanceBlock, groupBlock, rest);
        return std::make_pair (blockValue (instanceBlock, fourCC ("PoSi")),
                               blockValue (groupBlock, fourCC ("Seat")));
    };

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < options.numInstances; ++i)
        if (auto instance = host.create (description, 48000.0, 512))
            instances.push_back (std::move (instance));
    check ((int) instances.size() == options.numInstances,
           tag + " " + juce::String (options.numInstances) + " instances load in one process");
    if (instances.empty())
        return;
    // The first instance of the process: the first place in the instance list, its group at the defaults.
    const auto fresh = placeAndSeating (*instances.front());

    for (size_t i = 0; i < instances.size(); ++i)
    {
        auto& instance = *instances[i];
        const juce::String itag = tag + " instance " + juce::String ((int) i + 1);
        // The dry-path checks below want the room simulator reduced to its 192-sample delay.
        check (makeRoomTransparent (instance), itag + " takes a state with a transparent room");
        instance.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        instance.processBlock (block, midi); // an LV2 host learns the latency from the first run

        check (instance.getTotalNumInputChannels() == 2 && instance.getTotalNumOutputChannels() == 2,
               itag + " has stereo in and out");
        check (!instance.acceptsMidi() && !instance.producesMidi(), itag + " takes and makes no MIDI");
        check (instance.getLatencySamples() == reportedLatency,
               itag + " reports latency " + juce::String (instance.getLatencySamples()));

        // Silence in gives silence out, whatever the room simulator is doing.
        bool silent = true;
        for (int b = 0; b < 40; ++b)
        {
            block.clear();
            instance.processBlock (block, midi);
            silent = silent && block.getMagnitude (0, 512) == 0.0f;
            juce::Thread::sleep (2);
        }
        check (silent, itag + " gives silence for silence");
    }

    auto& first = *instances.front();
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (int blockSize : {32, 512, 4096})
            checkDelayedOutput (first, tag, rate, blockSize, 2);
    // An LV2 plug-in's ports are fixed by its bundle (two inputs); a mono track is a VST3 layout.
    if (formatName == "VST3")
    {
        checkDelayedOutput (*instances.back(), tag, 48000.0, 512, 1);
        checkDelayedOutput (*instances.back(), tag, 44100.0, 32, 1);
        check (!setInputChannels (*instances.back(), 3), tag + " refuses a three-channel input");
    }

    // Every instance processes independently in the same process.
    for (size_t i = 1; i < instances.size(); ++i)
        checkDelayedOutput (*instances[i], tag + " instance " + juce::String ((int) i + 1), 48000.0, 128, 2);

    const auto saved = getState (*instances.front());
    check (saved.getSize() > 4, tag + " state saved (" + juce::String ((int) saved.getSize()) + " bytes)");
    instances.front()->setStateInformation (saved.getData(), (int) saved.getSize());
    check (getState (*instances.front()) == saved, tag + " state restored into its own instance round-trips");

    // Another instance cannot take the saved position in the instance list: it moves in directly after
    // the saved instance, so its state differs in the position index; a second restore changes nothing.
    instances.back()->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restored = getState (*instances.back());
    instances.back()->setStateInformation (restored.getData(), (int) restored.getSize());
    check (restored.getSize() == saved.getSize() && getState (*instances.back()) == restored,
           tag + " state restored into another instance reads back unchanged after a second restore");

    // The group is changed while instances live; deleting every instance must end the process's server
    // with its instance list and groups: an instance made afterwards takes the first place again and
    // finds its group at the defaults.
    const int otherSeating = (int) fresh.second == 2 ? 3 : 2;
    check (applyValues (*instances.front(), {}, {{fourCC ("Seat"), otherSeating}})
               && (int) placeAndSeating (*instances.back()).second == otherSeating,
           tag + " a group's seating plan changed while its instances live");
    for (auto& instance : instances)
        instance->releaseResources();
    while (!instances.empty())
        instances.pop_back();
    if (auto after = host.create (description, 48000.0, 512))
    {
        const auto found = placeAndSeating (*after);
        check (!fresh.first.isVoid() && found.first == fresh.first && !fresh.second.isVoid()
                   && found.second == fresh.second,
               tag + " all instances deleted: the next one takes the first place (" + found.first.toString()
                   + ", first was " + fresh.first.toString() + ") and finds its group's seating plan at "
                   + found.second.toString() + " again");
    }
    else
    {
        check (false, tag + " an instance loads after all were deleted");
    }
}

static const CheckRegistration registration (10, "basics", runBasicChecks);
} // namespace testhost
