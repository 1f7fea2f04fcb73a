// A host of its own for the LV2, with no plug-in hosting library on its side: it loads the built library,
// takes its descriptor and calls run() in the block patterns real hosts make: blocks longer than the
// largest it announced (2048 and 513 after 512, 65536 after 32), short ones (1, 3 and 7 samples) and
// empty ones between blocks, with the output gain automated by patch:Set events and the enabled port
// switched. Every whole run() call is watched on the calling thread: no heap call and no lock wait, and
// no blocking lock but the wrapper's own. A block longer than announced must render as the same input
// and automation in blocks of the announced size, sample for sample: each event applies in the slice it
// falls in, as in a block of that size, and an event of an empty block with the block that follows.
// A host that names no largest block (or 0) must get the same sound, with no heap call from the first
// run on; an instance deactivated and activated again must have forgotten what it ran; an atom port left
// unconnected or a sequence ending in a malformed event must be skipped, never read past (the caller's
// sequence lies in front of a page it may not read, so a read past it crashes).
//
// With --threaded, a host's UI thread restores states and opens and closes the editor while run() goes on
// in the calling thread: no run() may wait for a lock or touch the heap (needs an X display).
// --creations-beside-editor makes instances on a host's UI thread idling an open editor and on a loader
// thread at once, with restores beside; --creations-stress does so with six loaders and editors for a
// minute (both need an X display). --creations-beside-display-changes makes instances on loader threads
// while the message thread tells every instance's host display of a change (the test build's library);
// --cleanup-during-display-change holds such a change in the parameter storage's call while the host
// cleans the instance up (the test build's pause points). --output-capacities gives the output sequence
// port less room than the events the plug-in has to tell (the test build's library): every sequence must
// be well formed, and what did not fit told once there is room. --host-wait runs one row of the table of a
// host's UI thread, idling editors, waiting for its other thread while that thread works on an instance
// (Lv2HostWait.h).
//
// Usage: lumaris_lv2caller [--threaded | --creations-beside-editor | --creations-stress |
//                           --creations-beside-display-changes | --cleanup-during-display-change |
//                           --output-capacities]
//        <the plug-in's library inside its bundle>
//        lumaris_lv2caller --host-wait <row> <the plug-in's library> <the editor snapshot tool>
#include "CallWatch.h"
#include "Check.h"
#include "CreationsBesideEditor.h"
#include "Lv2HostWait.h"
#include "OutputSequence.h"
#include "FaultLimit.h"
#include "PausePoints.h"
#include "PluginChunk.h"
#include "PluginTurtle.h"
#include "RawLv2Editor.h"
#include "RawLv2Instance.h"
#include "RenderDifference.h"
#include "RoundsThread.h"
#include "Watchdog.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <optional>
#include <dlfcn.h>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace lv2caller
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int reportedLatency = 192;
constexpr float makeUpGain = 1.678804f; // the transparent room's output at 0 dB output level
// Output gain values the automation moves through, in the parameter's own range.
constexpr float automatedValues[] = {0.3f, 0.9f, 0.55f, 0.779328f};
// How long the audio thread runs beside a host's UI thread, each case.
constexpr double threadedSeconds = 10.0;

using testhost::check;

/** One run() call: its place in the signal, its events and the enabled port's value. */
struct Run
{
    std::size_t start = 0;
    int length = 0;
    std::vector<ParameterPoint> points;
    bool enabled = true;
    AtomDamage damage = AtomDamage::none;
};

/** A pattern of runs a host makes after announcing `announced` samples as the largest block. */
struct Case
{
    const char* name;
    int announced;
    std::vector<int> lengths;
    std::vector<int> pointOffsets; ///< patch:Set points at these frames of every `pointEvery`-th run
    int pointEvery;
    int firstBypassed, endBypassed; ///< runs with the enabled port off
    /** The largest block the tested instance is told, when not `announced` (0, or
        RawLv2Instance::noBlockLength for none); its whole life is watched then, the first run on. */
    std::optional<int> told = std::nullopt;
};

std::vector<int> repeated (std::initializer_list<int> lengths, int times,
                           std::initializer_list<int> lead = {})
{
    std::vector<int> result (lead);
    for (int i = 0; i < times; ++i)
        result.insert (result.end(), lengths);
    return result;
}

std::vector<Run> hostRuns (const Case& c)
{
    std::vector<Run> runs;
    std::size_t start = 0;
    int nextValue = 0;
    for (int i = 0; i < (int) c.lengths.size(); ++i)
    {
        Run run;
        run.start = start;
        run.length = c.lengths[(std::size_t) i];
        run.enabled = i < c.firstBypassed || i >= c.endBypassed;
        if (i % c.pointEvery == 0)
            for (const int offset : c.pointOffsets)
                if (offset < run.length || (run.length == 0 && offset == 0))
                    run.points.push_back (
                        {offset, automatedValues[nextValue++ % std::size (automatedValues)]});
        start += (std::size_t) run.length;
        runs.push_back (run);
    }
    return runs;
}

/** The same signal and automation in runs no longer than announced: each run cut into slices of the
    announced size, every point with the slice it falls in, an empty run's points with the next run. */
std::vector<Run> announcedSizeRuns (const std::vector<Run>& runs, int announced)
{
    std::vector<Run> result;
    std::vector<ParameterPoint> carried;
    for (const auto& run : runs)
    {
        for (int offset = 0; offset < run.length; offset += announced)
        {
            Run slice;
            slice.start = run.start + (std::size_t) offset;
            slice.length = std::min (announced, run.length - offset);
            slice.enabled = run.enabled;
            slice.points.swap (carried);
            for (const auto& p : run.points)
                if (p.frame >= offset && p.frame < offset + slice.length)
                    slice.points.push_back ({p.frame - offset, p.value});
            result.push_back (slice);
        }
        if (run.length == 0)
            carried.insert (carried.end(), run.points.begin(), run.points.end());
    }
    return result;
}

struct Render
{
    std::vector<float> output[2];
    std::int64_t heapCalls = 0, lockWaits = 0;
    int callsWithHeapCalls = 0, calls = 0;
    float latency = 0.0f;
};

Render render (RawLv2Instance& instance, const std::vector<float>* input, const std::vector<Run>& runs,
               LV2_URID parameter)
{
    Render r;
    for (auto& channel : r.output)
        channel.assign (input[0].size(), 0.0f);
    for (const auto& run : runs)
    {
        const auto counts = instance.run (input, r.output, run.start, run.length, parameter, run.points,
                                          run.enabled, run.damage);
        r.heapCalls += counts.heapCalls;
        r.lockWaits += counts.lockWaits;
        r.callsWithHeapCalls += counts.heapCalls > 0 ? 1 : 0;
        ++r.calls;
    }
    r.latency = instance.getReportedLatency();
    return r;
}

/** Runs ones until the output is the make-up gain for three runs in a row (the room simulator's frame,
    built on the plug-in's own threads, installed and faded in), then silence until the delay holds no
    ones. False when that does not happen within two minutes (counted by FaultLimit), which only a fault
    reaches. Adds what the
    runs did to `counts`. */
bool settle (RawLv2Instance& instance, int blockLength, LV2_URID parameter, CallCounts& counts)
{
    const auto watched = [&] (const std::vector<float>* in, std::vector<float>* out)
    {
        const auto call = instance.run (in, out, 0, blockLength, parameter, {}, true);
        counts.heapCalls += call.heapCalls;
        counts.lockWaits += call.lockWaits;
    };
    std::vector<float> ones[2], out[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        ones[ch].assign ((std::size_t) blockLength, 1.0f);
        out[ch].assign ((std::size_t) blockLength, 0.0f);
    }
    FaultLimit limit (std::chrono::minutes (2));
    for (int steady = 0; steady < 3;)
    {
        if (limit.reached())
            return false;
        watched (ones, out);
        const bool atGain = out[0].back() == makeUpGain && out[1].back() == makeUpGain;
        steady = atGain ? steady + 1 : 0;
        if (!atGain)
            std::this_thread::sleep_for (
                std::chrono::milliseconds (1)); // leave the plug-in's threads the core
    }
    for (auto& channel : ones)
        std::fill (channel.begin(), channel.end(), 0.0f);
    for (int done = 0; done < reportedLatency + 2 * blockLength; done += blockLength)
        watched (ones, out);
    return true;
}

std::vector<float> noise (std::size_t length, std::uint32_t seed)
{
    std::vector<float> result (length);
    for (auto& sample : result)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = 0.5f * ((float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f);
    }
    return result;
}

juce::String heapAndLocks (const Render& r)
{
    return juce::String (r.heapCalls) + " heap calls (in " + juce::String (r.callsWithHeapCalls) + " of "
           + juce::String (r.calls) + " calls), " + juce::String (r.lockWaits) + " lock waits";
}

class Caller;

/** What a host's UI thread does over and over while audio runs; false when a round fails. */
struct UiRounds
{
    const char* name;
    std::function<bool (Caller&, RawLv2Instance&, int round)> round;
};

class Caller
{
public:
    Caller (void* libraryHandle, const LV2_Descriptor& d, const PortIndices& p, std::string bundle,
            const std::string& gainUri)
        : library (libraryHandle), descriptor (d), ports (p), bundlePath (std::move (bundle)),
          outputGain (uridMap.map (gainUri.c_str()))
    {
    }

    /** The count must see what the plug-in allocates, or every check of it passes for nothing. */
    void checkCountSeesHeapCalls()
    {
        RawLv2Instance instance (descriptor, uridMap, ports, bundlePath.c_str(), sampleRate, 512);
        CallCounts saving;
        const auto state = instance.saveState (&saving);
        check (!state.empty() && saving.heapCalls > 0,
               "the count sees the plug-in's heap calls when it saves its state ("
                   + juce::String (saving.heapCalls) + ")");
    }

    /** An instance told `told` samples as the largest block, in the transparent room, settled in runs of
        `runLength`; what those runs did is added to `counts`. */
    std::unique_ptr<RawLv2Instance> transparentInstance (int told, int runLength, CallCounts& counts)
    {
        auto instance = std::make_unique<RawLv2Instance> (descriptor, uridMap, ports, bundlePath.c_str(),
                                                          sampleRate, told);
        if (!instance->isValid() || !instance->restoreState (transparentState (*instance))
            || !settle (*instance, runLength, outputGain, counts))
            return nullptr;
        return instance;
    }

    std::unique_ptr<RawLv2Instance> transparentInstance (int announced)
    {
        CallCounts ignored;
        return transparentInstance (announced, announced, ignored);
    }

    /** The host's runs through one instance told `told` as the largest block and the reference runs
        through one told `announced`, both in the transparent room, on the same noise. */
    struct RenderPair
    {
        Render hosted, expected;
        CallCounts settling; ///< the host's instance while it settled
        bool settled = false;
    };

    RenderPair renderPair (const std::vector<Run>& runs, const std::vector<Run>& reference, int announced,
                           int told, std::uint32_t seed)
    {
        RenderPair pair;
        const auto length = runs.back().start + (std::size_t) runs.back().length;
        const std::vector<float> input[2] = {noise (length, seed), noise (length, seed + 1)};

        // Each instance renders as soon as it has settled: the plug-in's own threads hand over what a
        // parameter change starts some time later, and the two renders must meet that at the same point.
        auto referenceInstance = transparentInstance (announced);
        if (referenceInstance != nullptr)
            pair.expected = render (*referenceInstance, input, reference, outputGain);
        auto hostInstance = transparentInstance (told, announced, pair.settling);
        pair.settled = hostInstance != nullptr && referenceInstance != nullptr;
        if (pair.settled)
            pair.hosted = render (*hostInstance, input, runs, outputGain);
        return pair;
    }

    static juce::String differenceText (const testhost::RenderDifference& d)
    {
        return "largest difference " + juce::String (d.largest, 6) + " at sample "
               + juce::String ((juce::int64) d.at) + ", output peak " + juce::String (d.peak, 3);
    }

    void runCase (const Case& c)
    {
        const juce::String tag = juce::String ("[") + c.name + "]";
        const auto runs = hostRuns (c);
        const auto reference = announcedSizeRuns (runs, c.announced);
        const auto pair = renderPair (runs, reference, c.announced, c.told.value_or (c.announced), 1);
        check (pair.settled, tag + " two instances announced " + juce::String (c.announced)
                                 + " samples settle to the transparent room");
        if (!pair.settled)
            return;
        const auto& hosted = pair.hosted;
        const auto& expected = pair.expected;
        if (c.told.has_value())
            check (pair.settling.heapCalls == 0 && pair.settling.lockWaits == 0,
                   tag + " no heap calls and no lock waits from the first run on: "
                       + juce::String (pair.settling.heapCalls) + " heap calls, "
                       + juce::String (pair.settling.lockWaits) + " lock waits while it settled");

        const auto d = testhost::differenceOf (hosted.output, expected.output);
        check (d.finite && d.peak > 0.1f && d.largest == 0.0f,
               tag + " renders as the same signal and automation in runs of at most "
                   + juce::String (c.announced) + " (" + juce::String ((int) runs.size()) + " runs against "
                   + juce::String ((int) reference.size()) + ", "
                   + juce::String ((int) hosted.output[0].size()) + " samples; " + differenceText (d) + ")");
        check (hosted.heapCalls == 0 && hosted.lockWaits == 0,
               tag + " run() makes no heap calls and waits for no lock: " + heapAndLocks (hosted));
        check (expected.heapCalls == 0 && expected.lockWaits == 0, tag + " the same in runs of at most "
                                                                       + juce::String (c.announced) + ": "
                                                                       + heapAndLocks (expected));
        check (hosted.latency == (float) reportedLatency,
               tag + " the latency port reads " + juce::String (hosted.latency));
    }

    /** Ones, then a deactivate and an activate: silence must then come out as silence (the ones still
        in the delay forgotten), and the instance must play the room again. */
    void checkRestartForgets()
    {
        constexpr int length = 512;
        auto instance = transparentInstance (length);
        check (instance != nullptr, "[restart] an instance settles to the transparent room");
        if (instance == nullptr)
            return;
        std::vector<float> ones[2], silence[2], out[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            ones[ch].assign ((std::size_t) length, 1.0f);
            silence[ch].assign ((std::size_t) length, 0.0f);
            out[ch].assign ((std::size_t) length, 0.0f);
        }
        for (int i = 0; i < 4; ++i)
            instance->run (ones, out, 0, length, outputGain, {}, true);
        instance->restart();
        float peak = 0.0f;
        CallCounts counts;
        for (int done = 0; done < reportedLatency + length; done += length)
        {
            const auto call = instance->run (silence, out, 0, length, outputGain, {}, true);
            counts.heapCalls += call.heapCalls;
            counts.lockWaits += call.lockWaits;
            for (const auto& channel : out)
                for (const float sample : channel)
                    peak = std::max (peak, std::abs (sample));
        }
        check (peak == 0.0f, "[restart] silence after a deactivate and an activate comes out silent (peak "
                                 + juce::String (peak, 6) + ")");
        check (counts.heapCalls == 0 && counts.lockWaits == 0,
               "[restart] the runs after it make no heap calls and wait for no lock: "
                   + juce::String (counts.heapCalls) + " heap calls, " + juce::String (counts.lockWaits)
                   + " lock waits");
        CallCounts ignored;
        check (settle (*instance, length, outputGain, ignored),
               "[restart] the instance plays the transparent room again");
    }

    /** Runs with automation whose atom ports are damaged in every run against runs with the well-formed
        part alone: they must render alike, with nothing read past the damaged sequence. */
    void checkDamagedAtomPorts()
    {
        struct DamageCase
        {
            const char* name;
            AtomDamage damage;
        };
        const DamageCase cases[] = {
            {"the output sequence port left unconnected", AtomDamage::outputUnconnected},
            {"the input sequence port left unconnected", AtomDamage::inputUnconnected},
            {"an event whose size runs past its sequence", AtomDamage::eventPastSequence},
            {"a sequence that ends inside an event's header", AtomDamage::eventHeaderCutShort},
            {"an object that ends inside a property's header", AtomDamage::propertyCutShort},
            {"an object whose last value is a URID without its body", AtomDamage::uridValueWithoutBody},
        };
        const Case shape{"damaged", 512, repeated ({512, 2048}, 4), {100, 1300}, 1, 4, 6};
        for (const auto& c : cases)
        {
            const juce::String tag = juce::String ("[") + c.name + "]";
            std::cout << "  running " << c.name << std::endl; // a crash then names its case
            auto damaged = hostRuns (shape);
            auto wellFormed = damaged;
            for (auto& run : damaged)
                run.damage = c.damage;
            if (c.damage == AtomDamage::inputUnconnected)
                for (auto& run : wellFormed)
                    run.points.clear();
            const auto pair = renderPair (damaged, wellFormed, shape.announced, shape.announced, 3);
            check (pair.settled, tag + " two instances settle to the transparent room");
            if (!pair.settled)
                continue;
            const auto& hosted = pair.hosted;
            const auto d = testhost::differenceOf (hosted.output, pair.expected.output);
            check (d.finite && d.peak > 0.1f && d.largest == 0.0f,
                   tag + " renders as the well-formed runs do (" + differenceText (d) + ")");
            check (hosted.heapCalls == 0 && hosted.lockWaits == 0,
                   tag + " run() makes no heap calls and waits for no lock: " + heapAndLocks (hosted));
            check (hosted.latency == (float) reportedLatency,
                   tag + " the latency port reads " + juce::String (hosted.latency));
        }
    }

    /** A host giving the output sequence port no room at all, room for an empty sequence, for one with
        less than a state change note after it, for the note alone (less than a patch:Set), then plenty,
        while the plug-in's state changes: a restore with another Output Gain in every step but the last
        (a patch:Set to tell), and the project marked changed as an edit in the editor marks it (the
        note; a test function of the test build) in the first and the last. Every run must leave a
        well-formed sequence within its room (OutputSequence::read), and what does not fit must wait:
        the note told once where it first fits, the patch:Set once there is room for it, with the last
        value. Every run() is watched: no heap call, no lock wait. */
    void checkOutputCapacities()
    {
        using MarkAndWait = int (*) (int limitMs);
        const auto markAndWait =
            reinterpret_cast<MarkAndWait> (dlsym (library, "lumaris_test_mark_projects_changed_wait"));
        check (markAndWait != nullptr, "the test build exports its test functions");
        if (markAndWait == nullptr)
            return;

        struct Step
        {
            std::uint32_t capacity;
            std::optional<double> decibels; ///< Output Gain in the state restored, when one is
            bool marksProjectChanged;
            int notes, gainSets; ///< what the step's runs must tell in all
        };
        constexpr std::uint32_t plenty = 4096;
        // The last level restored, in the host's range: Output Gain's published default, 0 dB.
        constexpr float zeroDecibels = 0.7793281f;
        const Step steps[] = {
            {0, -12.0, true, 0, 0},  // not even an empty sequence's 16 bytes: the host's chunk stays
            {16, -9.0, false, 0, 0}, // an empty sequence
            {32, -6.0, false, 0, 0}, // 16 bytes after it, the note takes 24
            {40, 0.0, false, 1, 0},  // the note exactly; a patch:Set takes 72
            {plenty, std::nullopt, true, 1, 1}, // the patch:Set waiting since the first step, a new note
        };
        constexpr int runLength = 512, runsPerStep = 4, markLimitMs = 60000;

        auto instance = makeInstance();
        check (instance->isValid(), "[output capacities] an instance is made");
        if (!instance->isValid())
            return;
        const OutputUrids urids (uridMap);
        std::vector<float> input[2], output[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            input[ch].assign ((std::size_t) runLength, 0.0f);
            output[ch].assign ((std::size_t) runLength, 0.0f);
        }
        // A run with plenty of room first, so that what the instance had to tell on its making is told.
        instance->run (input, output, 0, runLength, outputGain, {}, true);

        for (const auto& step : steps)
        {
            const juce::String tag = "[output capacity " + juce::String (step.capacity) + " bytes]";
            if (step.decibels.has_value())
            {
                const auto state = stateWithGain (*instance, *step.decibels);
                const bool restored = !state.empty() && instance->restoreState (state);
                check (restored, tag + " a state with Output Gain at " + juce::String (*step.decibels)
                                     + " dB is restored");
            }
            if (step.marksProjectChanged)
                check (markAndWait (markLimitMs) == 1, tag + " the message thread marks the project changed");

            instance->setOutputCapacity (step.capacity);
            juce::StringArray faults;
            int notes = 0, gainSets = 0;
            float lastGain = 0.0f;
            CallCounts counts;
            for (int run = 0; run < runsPerStep; ++run)
            {
                const auto call = instance->run (input, output, 0, runLength, outputGain, {}, true);
                counts.heapCalls += call.heapCalls;
                counts.lockWaits += call.lockWaits;
                const auto read =
                    OutputSequence::read (*instance, step.capacity, runLength, outputGain, urids);
                if (!read.fault.empty())
                    faults.add ("run " + juce::String (run + 1) + ": " + read.fault);
                notes += read.notes;
                gainSets += read.parameterSets;
                if (read.parameterSets > 0)
                    lastGain = read.lastValue;
            }
            check (faults.isEmpty(),
                   tag + " every run leaves a well-formed sequence within its room"
                       + (faults.isEmpty() ? juce::String() : ": " + faults.joinIntoString ("; ")));
            check (notes == step.notes, tag + " the state change note told " + juce::String (notes)
                                            + " times, " + juce::String (step.notes) + " expected");
            check (gainSets == step.gainSets, tag + " Output Gain's patch:Set told " + juce::String (gainSets)
                                                  + " times, " + juce::String (step.gainSets) + " expected");
            if (step.gainSets > 0 && gainSets > 0)
                check (std::abs (lastGain - zeroDecibels) < 1.0e-5f,
                       tag + " Output Gain's patch:Set tells " + juce::String (lastGain, 6)
                           + ", the last restored state's " + juce::String (zeroDecibels, 6) + " (0 dB)");
            check (counts.heapCalls == 0 && counts.lockWaits == 0,
                   tag + " run() makes no heap calls and waits for no lock: "
                       + juce::String (counts.heapCalls) + " heap calls, " + juce::String (counts.lockWaits)
                       + " lock waits");
        }
    }

    /** For an instruction count (bench/long_blocks.sh): runs of 65536 samples after announcing 32, with
        `numPoints` patch:Set events in the first 32 frames of each. */
    int renderLongBlocks (int numPoints)
    {
        constexpr int announced = 32, length = 65536, numRuns = 3;
        RawLv2Instance instance (descriptor, uridMap, ports, bundlePath.c_str(), sampleRate, announced);
        if (!instance.isValid())
            return 1;
        std::vector<ParameterPoint> points;
        for (int i = 0; i < numPoints; ++i)
            points.push_back ({(std::int64_t) i * announced / numPoints, automatedValues[i % 2]});
        const std::vector<float> input[2] = {noise ((std::size_t) length, 1),
                                             noise ((std::size_t) length, 2)};
        std::vector<float> output[2] = {std::vector<float> (input[0].size()),
                                        std::vector<float> (input[1].size())};
        for (int i = 0; i < numRuns; ++i)
            instance.run (input, output, 0, length, outputGain, points, true);
        std::cout << numRuns << " runs of " << length << " samples announced " << announced << ", "
                  << numPoints << " events in each" << std::endl;
        return 0;
    }

    /** A new instance's own state with the transparent room's values. */
    std::string transparentState (RawLv2Instance& instance)
    {
        const auto text = instance.saveState();
        juce::MemoryBlock chunk;
        testhost::Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        if (!chunk.fromBase64Encoding (text)
            || !testhost::splitChunk (chunk, instanceBlock, groupBlock, rest))
            return {};
        for (const auto& [id, value] : testhost::transparentRoomValues())
            testhost::setBlockValue (instanceBlock, id, value);
        return testhost::joinChunk (instanceBlock, groupBlock, rest).toBase64Encoding().toStdString();
    }

    /** Runs this thread as the host's audio thread for `seconds`, with Output Gain patch:Set events in
        every run and the enabled port switched, while another thread makes the rounds; every run() is
        watched whole, the other thread not at all. */
    void runBesideUiThread (const UiRounds& ui, double seconds)
    {
        const juce::String tag = juce::String ("[") + ui.name + "]";
        constexpr int runLength = 512;
        RawLv2Instance instance (descriptor, uridMap, ports, bundlePath.c_str(), sampleRate, runLength);
        check (instance.isValid(), tag + " instantiated");
        if (!instance.isValid())
            return;

        const std::vector<float> input[2] = {noise ((std::size_t) runLength, 1),
                                             noise ((std::size_t) runLength, 2)};
        std::vector<float> output[2] = {std::vector<float> ((std::size_t) runLength),
                                        std::vector<float> ((std::size_t) runLength)};
        if (CallWatch::watchesLocks())
            testhost::LockWatch::reset();
        testhost::RoundsThread uiThread ([&] (int round) { return ui.round (*this, instance, round); });

        Render counts;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        for (int i = 0; std::chrono::steady_clock::now() < end && !uiThread.hasFailed(); ++i)
        {
            const std::vector<ParameterPoint> points{
                {0, automatedValues[(std::size_t) i % std::size (automatedValues)]},
                {200, automatedValues[(std::size_t) (i + 1) % std::size (automatedValues)]}};
            const auto call =
                instance.run (input, output, 0, runLength, outputGain, points, (i / 8) % 2 == 0);
            counts.heapCalls += call.heapCalls;
            counts.lockWaits += call.lockWaits;
            counts.callsWithHeapCalls += call.heapCalls > 0 ? 1 : 0;
            ++counts.calls;
        }
        const int rounds = uiThread.stop();

        check (!uiThread.hasFailed() && rounds > 0,
               tag + " the UI thread made its rounds (" + juce::String (rounds)
                   + (uiThread.hasFailed() ? ", the last one failed)" : ")"));
        check (counts.heapCalls == 0 && counts.lockWaits == 0,
               tag + " run() makes no heap calls and waits for no lock: " + heapAndLocks (counts));
        if (counts.lockWaits > 0)
            testhost::RoundsThread::printWaits();
    }

    /** The instance's own state with Output Gain at the given level (dB), as a host's restore gives it. */
    std::string stateWithGain (RawLv2Instance& instance, double decibels)
    {
        juce::MemoryBlock chunk;
        testhost::Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        if (!chunk.fromBase64Encoding (instance.saveState())
            || !testhost::splitChunk (chunk, instanceBlock, groupBlock, rest))
            return {};
        testhost::setBlockValue (instanceBlock, testhost::fourCC ("PiOG"), decibels);
        return testhost::joinChunk (instanceBlock, groupBlock, rest).toBase64Encoding().toStdString();
    }

    /** A host's UI thread idling an open editor, which JUCE then takes for its message thread, makes
        instances beside loader threads and a thread restoring states (testhost::makeBesideEditor). */
    void makeBesideEditor (const testhost::CreationRun& run)
    {
        const auto shown = makeInstance();
        const auto restored = makeInstance();
        RawLv2Editor editor (library, descriptor, bundlePath.c_str(), shown->getHandle(), uridMap);
        const bool ready = restored->isValid() && editor.isOpen();
        check (ready, juce::String (run.name) + ": an instance shows its editor, idled by this thread");
        if (!ready)
            return;
        const std::string states[] = {stateWithGain (*restored, -12.0), stateWithGain (*restored, 3.0)};
        testhost::makeBesideEditor ({[&] (int seed, bool withEditor)
                                     {
                                         const auto instance = makeInstance();
                                         if (!playsOneRun (*instance, seed))
                                             return false;
                                         if (!withEditor)
                                             return true;
                                         RawLv2Editor instanceEditor (library, descriptor, bundlePath.c_str(),
                                                                      instance->getHandle(), uridMap);
                                         instanceEditor.serve (std::chrono::milliseconds (5));
                                         return instanceEditor.isOpen();
                                     },
                                     [&] { editor.serve (std::chrono::milliseconds (1)); },
                                     [&] (int round) { return restored->restoreState (states[round % 2]); }},
                                    run);
    }

    /** Loader threads make instances and play a run in each while the message thread marks every
        instance's project changed, over and over, as an edit in an editor does (a test function of the
        test build): each change for the host display reads the listeners of instances that are still
        joining or already leaving them. Every instance must play; the sanitizer pass reports a list read
        while it changes. */
    void makeBesideDisplayChanges()
    {
        using MarkAndWait = int (*) (int limitMs);
        const auto markAndWait =
            reinterpret_cast<MarkAndWait> (dlsym (library, "lumaris_test_mark_projects_changed_wait"));
        check (markAndWait != nullptr, "the test build exports its test functions");
        if (markAndWait == nullptr)
            return;
        // Kept throughout, so that the message thread stays up between the loaders' instances.
        const auto kept = makeInstance();
        check (kept->isValid(), "an instance is made");
        constexpr int loaders = 4, instancesPerLoader = 32;
        std::atomic<int> played{0}, loadersLeft{loaders};
        std::vector<std::thread> threads;
        for (int t = 0; t < loaders; ++t)
            threads.emplace_back (
                [&, t]
                {
                    for (int i = 0; i < instancesPerLoader; ++i)
                        if (const auto instance = makeInstance(); playsOneRun (*instance, t + i))
                            ++played;
                    --loadersLeft;
                });
        int rounds = 0;
        bool told = true;
        while (told && loadersLeft > 0)
        {
            // A change not told within a step is still queued: the next one, told, comes after it.
            told = comesWithin (pauseLimit, [&] (int stepMs) { return markAndWait (stepMs) == 1; });
            ++rounds;
        }
        for (auto& thread : threads)
            thread.join();
        check (told, "the message thread told every change for the host display (" + juce::String (rounds)
                         + " rounds beside the loaders)");
        check (played == loaders * instancesPerLoader,
               juce::String (played.load()) + " of " + juce::String (loaders * instancesPerLoader)
                   + " instances made beside changes for the host display played");
    }

    /** The message thread's change for the host display (an edit in an editor marks the project changed)
        is held in the parameter storage's call, JUCE having taken the storage from the processor's
        listeners, while the host cleans up the instance on a thread of its own, held in turn after the
        instance left those listeners and before the storage does (the only order in which a change can
        take the storage while cleanup() runs: the instance leaves under the display lock). Let go,
        cleanup() must wait for the change before the storage goes. The wait is proven by the thread
        sleeping in a lock wait past the storage's waiting site, not by the site alone; a storage gone
        while the change is held fails at once. */
    void cleanupDuringDisplayChange()
    {
        const PausePoints pause (library);
        check (pause.found(), "the test build exports its pause points");
        if (!pause.found())
            return;
        auto instance = makeInstance();
        const bool ready = playsOneRun (*instance, 1);
        check (ready, "an instance is made and plays");
        if (!ready)
            return;

        pause.arm (PausePoints::lv2InstanceLeft, 1);
        pause.arm (PausePoints::lv2StorageWaitsForDisplay, 0);
        pause.arm (PausePoints::lv2StorageGone, 0);
        std::atomic<int> cleanerId{0};
        std::atomic<bool> cleaned{false};
        std::thread cleaner (
            [&]
            {
                cleanerId = testhost::currentThreadId();
                instance.reset();
                cleaned = true;
            });
        const bool cleanupHeld = pause.reaches (PausePoints::lv2InstanceLeft, pauseLimit);
        check (cleanupHeld, "cleanup() is held after the instance left the processor's listeners");

        pause.arm (PausePoints::lv2StorageProcessorChanged, 1);
        pause.markProjectsChanged();
        const bool changeHeld = pause.reaches (PausePoints::lv2StorageProcessorChanged, pauseLimit);
        check (changeHeld,
               "a change for the host display is held on the message thread in the storage's call");

        pause.releaseSite (PausePoints::lv2InstanceLeft);
        bool gone = false, waits = false;
        FaultLimit stuck (pauseLimit);
        while (cleanupHeld && changeHeld && !gone && !waits && !stuck.reached())
        {
            waits = pause.await (PausePoints::lv2StorageWaitsForDisplay, 10) != 0
                    && testhost::sleepsInLockWait (cleanerId);
            gone = pause.await (PausePoints::lv2StorageGone, 0) != 0;
        }
        std::cout << "  "
                  << (gone    ? "the storage left the processor's listeners and went with the change held"
                      : waits ? "cleanup() waits for the change held before the storage leaves"
                              : "cleanup() is stuck")
                  << "; letting the change go" << std::endl;
        check (cleanupHeld && changeHeld && !gone,
               "the storage did not go with a change for the host display held in its call");
        pause.release();
        cleaner.join();
        check (cleaned, "the instance was cleaned up once the change was told");
    }

    /** Opens the instance's editor on the calling thread, serves it for a while and closes it. */
    bool showEditor (RawLv2Instance& instance)
    {
        RawLv2Editor editor (library, descriptor, bundlePath.c_str(), instance.getHandle(), uridMap);
        editor.serve (std::chrono::milliseconds (300));
        return editor.isOpen();
    }

private:
    static constexpr int creationRunLength = 512;
    // Only a thread that never comes takes this long (counted by FaultLimit).
    static constexpr auto pauseLimit = std::chrono::milliseconds (60000);
    using PausePoints = testhost::PausePoints;

    std::unique_ptr<RawLv2Instance> makeInstance()
    {
        return std::make_unique<RawLv2Instance> (descriptor, uridMap, ports, bundlePath.c_str(), sampleRate,
                                                 creationRunLength);
    }

    /** Whether the instance was made and one run of noise with an automated output gain comes out finite. */
    bool playsOneRun (RawLv2Instance& instance, int seed)
    {
        if (!instance.isValid())
            return false;
        const std::vector<float> input[2] = {noise ((std::size_t) creationRunLength, 1),
                                             noise ((std::size_t) creationRunLength, 2)};
        std::vector<float> output[2] = {std::vector<float> ((std::size_t) creationRunLength),
                                        std::vector<float> ((std::size_t) creationRunLength)};
        instance.run (input, output, 0, creationRunLength, outputGain,
                      {{0, automatedValues[(std::size_t) seed % std::size (automatedValues)]}},
                      seed % 2 == 0);
        for (const auto& channel : output)
            for (const float sample : channel)
                if (!std::isfinite (sample))
                    return false;
        return true;
    }

    void* const library;
    const LV2_Descriptor& descriptor;
    const PortIndices ports;
    const std::string bundlePath;
    UridMap uridMap;
    const LV2_URID outputGain;
};

/** Locks the run() path may take: JUCE's LV2 wrapper holds the processor's callback lock around every
    slice; a patch:Set reaches its parameter without the parameter's listener lock. */
bool isAllowedLock (const testhost::LockWatch::Site& site)
{
    return !site.blocking
           || (site.kind == "mutex" && site.function.contains ("juce::lv2_client::LV2PluginInstance::run("));
}
} // namespace
} // namespace lv2caller

int main (int argc, char** argv)
{
    using namespace lv2caller;
    const bool threaded = argc == 3 && std::strcmp (argv[1], "--threaded") == 0;
    const auto* creations = testhost::findCreationRun (argc == 3 ? argv[1] : "");
    const bool displayChanges = argc == 3 && std::strcmp (argv[1], "--creations-beside-display-changes") == 0;
    const bool cleanupDuringDisplayChange =
        argc == 3 && std::strcmp (argv[1], "--cleanup-during-display-change") == 0;
    const bool outputCapacities = argc == 3 && std::strcmp (argv[1], "--output-capacities") == 0;
    const bool measuresCost = argc == 4 && std::strcmp (argv[2], "--long-blocks") == 0;
    const bool hostWait = argc == 5 && std::strcmp (argv[1], "--host-wait") == 0;
    if (argc != 2 && !threaded && creations == nullptr && !displayChanges && !cleanupDuringDisplayChange
        && !outputCapacities && !measuresCost && !hostWait)
    {
        std::cerr
            << "Usage: lumaris_lv2caller [--threaded | --creations-beside-editor | --creations-stress | "
               "--creations-beside-display-changes | --cleanup-during-display-change | --output-capacities] "
               "<the plug-in's library inside its bundle> "
               "[--long-blocks <events per run>]\n"
            << "       lumaris_lv2caller --host-wait <" << hostWaitRowNames()
            << "> <the plug-in's library inside its bundle> <the editor snapshot tool>" << std::endl;
        return 2;
    }
    const char* const libraryPath = argv[hostWait ? 3 : argc == 3 ? 2 : 1];
    const juce::File library (libraryPath);
    const auto bundle = library.getParentDirectory();
    const auto turtle = bundle.getChildFile ("dsp.ttl").loadFileAsString().toStdString();
    PortIndices ports;
    const auto gainUri = PluginTurtle::parameterUri (turtle, "Output Gain");
    if (!PluginTurtle::readPorts (turtle, ports) || gainUri.empty())
    {
        std::cout << "FAIL: the ports and the output gain are not in " << bundle.getFullPathName()
                  << "/dsp.ttl" << std::endl;
        return 1;
    }

    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
    const auto descriptorFunction =
        handle != nullptr ? reinterpret_cast<DescriptorFunction> (dlsym (handle, "lv2_descriptor")) : nullptr;
    const LV2_Descriptor* descriptor = descriptorFunction != nullptr ? descriptorFunction (0) : nullptr;
    if (descriptor == nullptr)
    {
        std::cout << "FAIL: no LV2 descriptor in " << libraryPath << " ("
                  << (handle == nullptr ? dlerror() : "") << ")" << std::endl;
        return 1;
    }
    if (hostWait)
    {
        CallWatch::stopWatching();
        if (!runHostWaitRow (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/",
                             gainUri, argv[2], argv[4]))
            check (false, "a row named " + juce::String (argv[2]));
        return testhost::reportChecks();
    }
    if (measuresCost)
    {
        CallWatch::stopWatching();
        return Caller (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/", gainUri)
            .renderLongBlocks (std::atoi (argv[3]));
    }
    if (creations != nullptr || displayChanges || cleanupDuringDisplayChange)
    {
        CallWatch::stopWatching();
        Caller caller (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/", gainUri);
        if (displayChanges)
            caller.makeBesideDisplayChanges();
        else if (cleanupDuringDisplayChange)
            caller.cleanupDuringDisplayChange();
        else
            caller.makeBesideEditor (*creations);
        return testhost::reportChecks();
    }
    const auto libraryName = library.getFileName().toStdString(); // watched for as long as main runs
    CallWatch::nameLibrary (libraryName.c_str());
    std::cout << "Heap calls counted through " << CallWatch::heapCounting() << "; lock waits "
              << (CallWatch::watchesLocks() ? "watched" : "not watched under the sanitizers") << std::endl;

    if (threaded)
    {
        // A host's UI thread beside its audio thread: restoring states with other values of the parameter
        // run() applies, and opening and closing the editor. run() waits for no lock, whatever it does.
        Caller caller (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/", gainUri);
        const UiRounds cases[] = {
            {"the UI thread saves the state and restores states with other Output Gain levels",
             [] (Caller& c, RawLv2Instance& instance, int round)
             {
                 const auto state = c.stateWithGain (instance, round % 2 != 0 ? -12.0 : 3.0);
                 return !state.empty() && instance.restoreState (state);
             }},
            {"the UI thread opens and closes the editor",
             [] (Caller& c, RawLv2Instance& instance, int) { return c.showEditor (instance); }},
        };
        for (const auto& c : cases)
            caller.runBesideUiThread (c, threadedSeconds);
    }
    else if (outputCapacities)
    {
        Caller (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/", gainUri)
            .checkOutputCapacities();
    }
    else
    {
        Caller caller (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/", gainUri);
        caller.checkCountSeesHeapCalls();
        testhost::LockWatch::reset(); // the save's locks are not the run path's
        const Case cases[] = {
            {"2048 after 512", 512, repeated ({2048}, 8, {512}), {100, 700, 1300, 1900}, 1, 4, 6},
            {"513 after 512", 512, repeated ({512, 513}, 32), {100, 512}, 1, 20, 30},
            {"2048 after 512, events out of time order",
             512,
             repeated ({2048}, 8, {512}),
             {1300, 100, 1900, 700, 300},
             1,
             4,
             6},
            {"65536 after 32",
             32,
             repeated ({65536}, 2, {32}),
             {100, 700, 1300, 1900, 30000, 65535},
             1,
             2,
             3},
            {"runs of 1, 3 and 7", 512, repeated ({1, 3, 7}, 300), {0, 2, 6}, 5, 300, 600},
            {"empty runs between runs of 512", 512, repeated ({512, 0}, 32), {0, 300}, 1, 10, 20},
            // Told as the largest block; the reference is told the runs' own length.
            {"runs of 256 told a largest block of 0", 256, repeated ({256}, 16), {0, 100}, 1, 8, 10, 0},
            {"runs of 256 told no largest block",
             256,
             repeated ({256}, 16),
             {0, 100},
             1,
             8,
             10,
             RawLv2Instance::noBlockLength},
        };
        for (const auto& c : cases)
            caller.runCase (c);
        caller.checkRestartForgets();
        // Last: on a plug-in that reads past a sequence they crash, and every check above has reported.
        caller.checkDamagedAtomPorts();
    }

    if (!threaded && CallWatch::watchesLocks())
    {
        juce::StringArray others;
        std::int64_t callbackLocks = 0;
        for (const auto& site : testhost::LockWatch::collect())
        {
            if (site.function.contains ("LV2PluginInstance::run("))
                callbackLocks += site.calls;
            if (!isAllowedLock (site))
                others.add (site.kind + " in " + site.function + " (" + juce::String (site.calls) + " calls, "
                            + juce::String (site.waits) + " waits; " + site.path + ")");
        }
        // As with the heap: a watch that does not see the wrapper's own lock sees nothing.
        check (callbackLocks > 0, "the watch sees the wrapper's callback lock in run() ("
                                      + juce::String (callbackLocks) + " calls)");
        check (others.isEmpty(),
               "run() takes no blocking lock but the wrapper's callback lock"
                   + (others.isEmpty() ? juce::String() : ": " + others.joinIntoString ("; ")));
    }

    return testhost::reportChecks();
}
