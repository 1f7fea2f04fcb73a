// The VST3 as a host drives it through the SDK's interfaces alone, with nothing of JUCE's hosting in
// between: blocks longer than prepared, blocks of a few samples and parameter flushes, each with
// automation inside. A block longer than the prepared size must render as the same input and automation
// in blocks of the prepared size, and no process() call may touch the heap or take a lock beyond those
// of JUCE's wrapper, counted on the calling thread across the whole call. A point at the largest offset
// VST3 has must apply as the block's last; a long block's points must be read about once each, not once
// a slice. With --threaded, a host's UI thread writes parameters, saves and restores the state and opens
// and closes the editor while process() runs on the calling thread: no call may wait for a lock or touch
// the heap (needs an X display). --release-during-notice, --release-during-display-change and
// --release-after-blocks release instances while the plug-in tells their controllers of changes on
// other threads; --release-beside-creation makes one while the last is released. --creations-beside-editor
// makes instances on a host's UI thread serving an open editor and on a loader thread at once, with
// restores beside; --creations-stress does so with six loaders and editors for a minute. With --editors, two
// editors on one run loop and a host window destroyed before its editor (needs an X display). With the
// VST3's and the LV2's copies in one process, one case each: --x-errors of the host's own X error handlers
// beside their editors, --display-lists of libXext's lists of displays, --child-processes of the child
// processes their set-up starts (CopiesCases.h), --fftw-planner beside other users of FFTW
// (FftwPlannerCases.h). --no-run-loop runs the table of cases of a host that offers the editor no run
// loop, in one shape of its resizeView(), or editors with no run loop beside instances made and released
// (NoRunLoopCases.h); --host-calls one case of the calls such a host gets from the plug-in's call thread
// (HostCallCases.h). --display-life one case of the plug-in's X display across a host's life
// (DisplayLifeCases.h). --host-wait one row of the table of a host's UI thread, serving editors, waiting
// for its other thread while that thread works on an instance (Vst3HostWait.h).
#define INIT_CLASS_IID // this file defines the interface identifiers the caller uses
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#undef INIT_CLASS_IID

#include "CallWatch.h"
#include "Check.h"
#include "CopiesCases.h"
#include "CreationsBesideEditor.h"
#include "DisplayLifeCases.h"
#include "EditorFrame.h"
#include "FaultLimit.h"
#include "FftwPlannerCases.h"
#include "HostCallCases.h"
#include "NoRunLoopCases.h"
#include "LockWatch.h"
#include "ParameterChangeList.h"
#include "PluginChunk.h"
#include "PausePoints.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "RenderDifference.h"
#include "RoundsThread.h"
#include "Vst3HostWait.h"
#include "Watchdog.h"

#include <chrono>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <functional>
#include <future>
#include <atomic>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace vst3caller
{
namespace
{
using Steinberg::int32;
using Steinberg::Vst::ParamID;

constexpr int latency = 192;
constexpr float makeUpGain = 1.678804f;  // +4.5 dB at 0 dB output level, the transparent room's output
constexpr int settleLimitMs = 60000;     // the room simulator's first frame comes from the plug-in's timers
constexpr double threadedSeconds = 10.0; // how long the audio thread runs beside the UI thread, each case

using testhost::check;

/** Two channels the host owns, as one long stretch that blocks point into. */
struct Stereo
{
    explicit Stereo (int length) : channels (2, std::vector<float> ((size_t) length, 0.0f)) {}
    int size() const { return (int) channels[0].size(); }
    std::vector<std::vector<float>> channels;
};

/** Two tones and some noise, different on each channel. */
Stereo makeInput (int length)
{
    Stereo s (length);
    std::uint32_t seed = 12345;
    for (int i = 0; i < length; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const float noise = (float) (seed >> 8) / (float) (1u << 24) - 0.5f;
        s.channels[0][(size_t) i] = 0.4f * std::sin (0.031f * (float) i) + 0.1f * noise;
        s.channels[1][(size_t) i] = 0.3f * std::sin (0.017f * (float) i + 1.0f) - 0.1f * noise;
    }
    return s;
}

/** A host parameter point at a sample of the whole render. */
struct Point
{
    bool bypass; // otherwise Output Gain
    int at;
    double value;
    /** Sent at the largest offset there is (as hosts mark "at the end"), where `at` is its block's last
        sample; the reference render sends it at `at`. */
    bool atLargestOffset = false;
};

/** What the watchers saw over a number of process() calls. */
struct Counts
{
    std::int64_t heapCalls = 0, lockWaits = 0, calls = 0, worstCall = 0;
    std::int64_t pointReads = 0; ///< getPoint() calls on the parameter queues
};

/** Calls process() once with the given buses, samples and changes, counting what it does meanwhile. */
class Caller
{
public:
    Caller (RawInstance& i, ParamID gainId, ParamID bypassId) : instance (i), gain (gainId), bypass (bypassId)
    {
    }

    /** How a call hands over its buses: the host's buffers, none at all, or channel arrays left null
        (both of the last two only as parameter flushes, with no samples). */
    enum class Buses
    {
        host,
        none,
        nullArrays
    };

    /** One call on the host's buffers from sample `start` on, with the points that fall in it. */
    void call (Stereo& in, Stereo& out, int start, int numSamples, const std::vector<Point>& points,
               Counts& counts, Buses buses = Buses::host, bool exactOffsets = false)
    {
        changes.clear();
        for (const auto& p : points)
            if (p.at >= start && (p.at < start + numSamples || (numSamples == 0 && p.at == start)))
                changes.add (p.bypass ? bypass : gain,
                             p.atLargestOffset && !exactOffsets ? std::numeric_limits<int32>::max()
                                                                : p.at - start,
                             p.value);
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = numSamples;
        data.inputParameterChanges = &changes;
        data.outputParameterChanges = &outputChanges;
        outputChanges.clear();
        context.state = playing ? Steinberg::Vst::ProcessContext::kPlaying : 0;
        context.sampleRate = RawInstance::sampleRate;
        context.projectTimeSamples = start;
        data.processContext = &context;
        for (int c = 0; c < 2; ++c)
        {
            inputPointers[c] = in.channels[(size_t) c].data() + start;
            outputPointers[c] = out.channels[(size_t) c].data() + start;
        }
        const bool arrays = buses == Buses::host;
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = arrays ? inputPointers : nullptr;
        outputBus.channelBuffers32 = arrays ? outputPointers : nullptr;
        if (buses != Buses::none)
        {
            data.numInputs = data.numOutputs = 1;
            data.inputs = &inputBus;
            data.outputs = &outputBus;
        }
        const auto call = testhost::CallWatch::watch ([&] { lastResult = instance.process (data); });
        counts.heapCalls += call.heapCalls;
        counts.worstCall = std::max (counts.worstCall, call.heapCalls);
        counts.lockWaits += call.lockWaits;
        counts.pointReads += changes.pointReads();
        ++counts.calls;
    }

    /** Renders the input in host blocks of the given size, each point in the block it falls in; with a
        prepared size, each host block is sent as blocks of at most that size instead, as a host that
        keeps to it sends them, and every point at its own offset. */
    Stereo render (Stereo& input, int blockSize, const std::vector<Point>& points, Counts& counts,
                   int preparedSize = 0)
    {
        Stereo output (input.size());
        for (int start = 0; start < input.size(); start += blockSize)
        {
            const int end = std::min (start + blockSize, input.size());
            const int step = preparedSize > 0 ? preparedSize : blockSize;
            for (int from = start; from < end; from += step)
                call (input, output, from, std::min (step, end - from), points, counts, Buses::host,
                      preparedSize > 0);
        }
        return output;
    }

    /** Whether the host's transport plays; stopped, the wrapper takes the UI thread's writes at once. */
    bool playing = true;

    /** What the last process() call returned. */
    Steinberg::tresult lastResult = Steinberg::kResultOk;

private:
    RawInstance& instance;
    ParamID gain, bypass;
    ParameterChangeList changes, outputChanges;
    Steinberg::Vst::ProcessContext context{};
    float *inputPointers[2]{}, *outputPointers[2]{};
    Steinberg::Vst::AudioBusBuffers inputBus{}, outputBus{};
};

/** A fresh instance whose room simulator is the input delayed by the latency at the make-up gain:
    the direct signal unpositioned, no early reflections, no air absorption. Its output then depends on
    the input and the host's parameters alone, so two instances render alike sample for sample. */
struct Transparent
{
    Transparent (const PluginModule& module, int preparedBlockSize) : instance (module)
    {
        ok = instance.isValid() && instance.findParameter (u"Output Gain", gain)
             && instance.findBypassParameter (bypass) && makeTransparent()
             && instance.prepare (preparedBlockSize) && settle (preparedBlockSize);
    }

    bool makeTransparent()
    {
        testhost::Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        // The component's state: the plug-in's chunk, then the wrapper's trailer, which stays in `rest`.
        if (!testhost::splitChunk (instance.getState(), instanceBlock, groupBlock, rest))
            return false;
        juce::MemoryOutputStream setup, air;
        for (int flag : {1, 0, 0}) // direct signal on, not positioned; early reflections off
            setup.writeByte ((char) flag);
        setup.writeDouble (0.0);
        air.writeDouble (0.0);
        air.writeByte (1); // air absorption off
        testhost::setBlockValue (instanceBlock, testhost::fourCC ("RoSS"),
                                 juce::var (setup.getMemoryBlock()));
        testhost::setBlockValue (instanceBlock, testhost::fourCC ("AirA"), juce::var (air.getMemoryBlock()));
        return instance.setState (testhost::joinChunk (instanceBlock, groupBlock, rest));
    }

    /** Ones until the output is the make-up gain for three blocks in a row (the first frame installed
        and faded in), then silence until the delay holds none of them. */
    bool settle (int blockSize)
    {
        Caller caller (instance, gain, bypass);
        Stereo ones (blockSize), out (blockSize), silence (blockSize);
        for (auto& c : ones.channels)
            std::fill (c.begin(), c.end(), 1.0f);
        Counts ignored;
        int steadyBlocks = 0;
        FaultLimit limit{std::chrono::milliseconds (settleLimitMs)};
        while (steadyBlocks < 3 && !limit.reached())
        {
            caller.call (ones, out, 0, blockSize, {}, ignored);
            const bool steady = out.channels[0].back() == makeUpGain && out.channels[1].back() == makeUpGain;
            steadyBlocks = steady ? steadyBlocks + 1 : 0;
            if (!steady)
                std::this_thread::sleep_for (std::chrono::milliseconds (1)); // the frame comes meanwhile
        }
        for (int done = 0; done < latency + 2 * blockSize; done += blockSize)
            caller.call (silence, out, 0, blockSize, {}, ignored);
        return steadyBlocks >= 3;
    }

    RawInstance instance;
    ParamID gain = 0, bypass = 0;
    bool ok = false;
};

/** Points every `period` samples at the given offsets within each period, values taken in turn. */
std::vector<Point> pointsEvery (bool bypass, int period, int length, std::initializer_list<int> offsets,
                                std::initializer_list<double> values)
{
    std::vector<Point> points;
    const std::vector<double> v (values);
    size_t next = 0;
    for (int start = 0; start < length; start += period)
        for (int offset : offsets)
            if (start + offset < length)
                points.push_back ({bypass, start + offset, v[next++ % v.size()]});
    return points;
}

std::vector<Point> merged (std::vector<Point> a, const std::vector<Point>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    std::stable_sort (a.begin(), a.end(), [] (const Point& x, const Point& y) { return x.at < y.at; });
    return a;
}

std::string describe (const Counts& c)
{
    return " (" + std::to_string (c.heapCalls) + " heap calls, at most " + std::to_string (c.worstCall)
           + " in one, " + std::to_string (c.lockWaits) + " lock waits, in " + std::to_string (c.calls)
           + " process calls)";
}

/** A block pattern rendered twice, by two instances alike and with the same points: in the host's long
    blocks, and with each of those blocks sent as blocks of at most the prepared size (513 as 512 and 1). */
struct LongBlockCase
{
    const char* name;
    int prepared, hostBlock, length;
    std::vector<Point> points;
    /** The points read must stay within twice the points sent plus the slices: each point read about
        once, not once a slice. */
    bool boundsPointReads = false;
};

/** A point at the largest offset in each block of a render, as the block's last sample. */
std::vector<Point> atLargestOffsets (bool bypass, int blockSize, int length, double value)
{
    std::vector<Point> points;
    for (int start = 0; start < length; start += blockSize)
        points.push_back ({bypass, std::min (start + blockSize, length) - 1, value, true});
    return points;
}

/** `count` points in the samples [from, to) of each block, in order, the values taken in turn: every
    point a change, while the plug-in's timer stores the host's last write on its own thread. */
std::vector<Point> manyPoints (int blockSize, int length, int count, int from, int to,
                               std::initializer_list<double> values)
{
    std::vector<Point> points;
    const std::vector<double> v (values);
    for (int start = 0; start < length; start += blockSize)
        for (int i = 0; i < count; ++i)
            points.push_back ({false, start + from + (int) ((std::int64_t) i * (to - from) / count),
                               v[(size_t) i % v.size()]});
    return points;
}

void compareLongBlocks (const PluginModule& module)
{
    constexpr double gainA = 0.55, gainB = 0.95, gainC = 0.75, gainD = 0.35;
    const LongBlockCase cases[] = {
        {"Output Gain at 100, 300, 700, 1300 and 1900 of each 2048-sample block, prepared for 512", 512, 2048,
         8 * 2048,
         pointsEvery (false, 2048, 8 * 2048, {100, 300, 700, 1300, 1900},
                      {gainA, gainB, gainC, gainD, gainB})},
        {"the host's bypass switched on and off inside 2048-sample blocks, prepared for 512", 512, 2048,
         12 * 2048, pointsEvery (true, 4096, 12 * 2048, {600, 1500, 2100, 3900}, {1.0, 0.0, 1.0, 0.0})},
        {"Output Gain at 100 and 512 of each 513-sample block, prepared for 512", 512, 513, 24 * 513,
         pointsEvery (false, 513, 24 * 513, {100, 512}, {gainA, gainB, gainC})},
        {"Output Gain and the bypass inside 65536-sample blocks, prepared for 32", 32, 65536, 2 * 65536,
         merged (pointsEvery (false, 65536, 2 * 65536, {5, 5000, 20017, 40000, 65535},
                              {gainA, gainB, gainC, gainD}),
                 pointsEvery (true, 65536, 2 * 65536, {30000, 50001}, {1.0, 0.0}))},
        {"Output Gain at 1300, 100, 1900, 700 and 300 of each 2048-sample block (out of order), prepared for "
         "512",
         512, 2048, 8 * 2048,
         pointsEvery (false, 2048, 8 * 2048, {1300, 100, 1900, 700, 300},
                      {gainA, gainB, gainC, gainD, gainB})},
        {"Output Gain at 100 and at the largest offset of each 512-sample block, prepared for 512", 512, 512,
         16 * 512,
         merged (pointsEvery (false, 512, 16 * 512, {100}, {gainA, gainC}),
                 atLargestOffsets (false, 512, 16 * 512, gainB))},
        {"Output Gain at 100 and at the largest offset of each 2048-sample block, prepared for 512", 512,
         2048, 8 * 2048,
         merged (pointsEvery (false, 2048, 8 * 2048, {100}, {gainA, gainC}),
                 atLargestOffsets (false, 2048, 8 * 2048, gainD))},
        {"the bypass at the largest offset of each 2048-sample block, prepared for 512", 512, 2048, 8 * 2048,
         merged (pointsEvery (true, 4096, 8 * 2048, {300}, {1.0}),
                 atLargestOffsets (true, 4096, 8 * 2048, 0.0))},
        {"1,000 Output Gain points in the first 32 samples of each 65536-sample block, prepared for 32", 32,
         65536, 2 * 65536, manyPoints (65536, 2 * 65536, 1000, 0, 32, {gainA, gainB, gainC}), true},
        {"1,000 Output Gain points spread over each 65536-sample block, prepared for 32", 32, 65536,
         2 * 65536, manyPoints (65536, 2 * 65536, 1000, 0, 65536, {gainA, gainB, gainD}), true},
    };

    for (const auto& c : cases)
    {
        // Each instance renders as soon as it has settled: the plug-in's own threads hand over what a
        // parameter change starts some time later, and the two renders must meet that at the same point.
        auto input = makeInput (c.length);
        Counts slicedCounts, referenceCounts;
        Transparent sliced (module, c.prepared);
        const auto slicedOut = sliced.ok ? Caller (sliced.instance, sliced.gain, sliced.bypass)
                                               .render (input, c.hostBlock, c.points, slicedCounts)
                                         : Stereo (0);
        Transparent reference (module, c.prepared);
        const auto referenceOut =
            reference.ok ? Caller (reference.instance, reference.gain, reference.bypass)
                               .render (input, c.hostBlock, c.points, referenceCounts, c.prepared)
                         : Stereo (0);
        check (sliced.ok && reference.ok, std::string (c.name) + ": two instances settle to a plain delay");
        if (!sliced.ok || !reference.ok)
            continue;

        const auto d = testhost::differenceOf (slicedOut.channels, referenceOut.channels);
        // Identical work on identical numbers: the sliced render is the reference, bit for bit.
        check (d.peak > 0.1f && d.largest == 0.0f,
               std::string (c.name)
                   + ": renders as the same points in blocks of at most the prepared size (largest "
                   + "deviation " + std::to_string (d.largest) + " at sample " + std::to_string (d.at)
                   + ", reference peak " + std::to_string (d.peak) + ")");
        check (slicedCounts.heapCalls == 0 && slicedCounts.lockWaits == 0,
               std::string (c.name) + ": no heap calls and no lock waits in its process calls"
                   + describe (slicedCounts));
        if (c.boundsPointReads)
        {
            const auto slices = (std::int64_t) ((c.length + c.prepared - 1) / c.prepared);
            const auto bound = 2 * (std::int64_t) c.points.size() + slices;
            check (slicedCounts.pointReads <= bound,
                   std::string (c.name) + ": " + std::to_string (slicedCounts.pointReads)
                       + " points read for " + std::to_string (c.points.size()) + " points in "
                       + std::to_string (slices) + " slices (at most " + std::to_string (bound) + ")");
        }
    }
}

/** A block pattern a host may send, with automation in every call. */
struct Pattern
{
    const char* name;
    int prepared;
    std::vector<int>
        blockSizes; // taken in turn; 0: a parameter flush without buses, -1: one with null channel arrays
    int numCalls;
};

void watchRealTime (const PluginModule& module)
{
    const Pattern patterns[] = {
        {"blocks of the prepared size (512)", 512, {512}, 64},
        {"2048-sample blocks after a preparation for 512", 512, {2048}, 64},
        {"513-sample blocks after a preparation for 512", 512, {513}, 64},
        {"65536-sample blocks after a preparation for 32", 32, {65536}, 4},
        {"blocks of 1, 3 and 7 samples after a preparation for 512", 512, {1, 3, 7}, 300},
        {"parameter flushes without buses between blocks of 512", 512, {512, 0}, 64},
        {"parameter flushes with null channel arrays between blocks of 512", 512, {512, -1}, 64},
    };

    for (const auto& pattern : patterns)
    {
        RawInstance instance (module);
        ParamID gain = 0, bypass = 0;
        const bool ready = instance.isValid() && instance.findParameter (u"Output Gain", gain)
                           && instance.findBypassParameter (bypass) && instance.prepare (pattern.prepared);
        check (ready, std::string (pattern.name) + ": instance prepared");
        if (!ready)
            continue;

        int length = 0;
        for (int i = 0; i < pattern.numCalls; ++i)
            length += std::max (0, pattern.blockSizes[(size_t) i % pattern.blockSizes.size()]);
        auto input = makeInput (std::max (1, length));
        Stereo output (input.size());
        Caller caller (instance, gain, bypass);
        Counts counts;
        int start = 0;
        for (int i = 0; i < pattern.numCalls; ++i)
        {
            const int size = pattern.blockSizes[(size_t) i % pattern.blockSizes.size()];
            const int n = std::max (0, size);
            // Gain points at a third and two thirds of the call, the bypass toggled every fifth call.
            std::vector<Point> points{{false, start + n / 3, (i % 2) != 0 ? 0.6 : 0.9},
                                      {false, start + 2 * n / 3, (i % 3) != 0 ? 0.7 : 0.8}};
            if (i % 5 == 0)
                points.push_back ({true, start + n / 2, (i / 5) % 2 != 0 ? 0.0 : 1.0});
            caller.call (input, output, start, n, points, counts,
                         size > 0    ? Caller::Buses::host
                         : size == 0 ? Caller::Buses::none
                                     : Caller::Buses::nullArrays);
            start += n;
        }
        check (counts.heapCalls == 0 && counts.lockWaits == 0,
               std::string (pattern.name) + ": no heap calls and no lock waits inside process()"
                   + describe (counts));
    }
}

/** Every blocking lock the process calls took must be the callback lock of JUCE's wrapper: a parameter
    point reaches its parameter without the parameter's listener lock. */
void checkLockSites()
{
    int others = 0;
    for (const auto& site : testhost::LockWatch::collect())
    {
        if (!site.blocking)
            continue;
        const bool callbackLock =
            site.kind == "mutex" && site.function.contains ("JuceVST3Component::processAudio");
        std::cout << "  lock " << site.kind << " in " << site.function << " (" << site.calls << " calls, "
                  << site.waits << " waits)" << (callbackLock ? "" : " not allowed: ")
                  << (callbackLock ? juce::String() : site.path) << std::endl;
        if (!callbackLock)
            ++others;
    }
    check (others == 0, "the process calls take no lock beyond the wrapper's callback lock ("
                            + std::to_string (others) + " others)");
}

/** The state with Output Gain at the given level (dB), the rest as the instance holds it. */
juce::MemoryBlock stateWithGain (const RawInstance& instance, double decibels)
{
    testhost::Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (!testhost::splitChunk (instance.getState(), instanceBlock, groupBlock, rest))
        return {};
    testhost::setBlockValue (instanceBlock, testhost::fourCC ("PiOG"), decibels);
    return testhost::joinChunk (instanceBlock, groupBlock, rest);
}

/** What a host's UI thread does over and over while audio runs, each round through the SDK's interfaces;
    false when a round fails. */
struct UiRounds
{
    const char* name;
    std::function<bool (RawInstance&, ParamID gain, ParamID bypass, int round)> round;
};

/** Calls process() on this thread, as the host's audio thread, for `seconds` with Output Gain and bypass
    points in every call and the transport stopped (audio runs, the host's controls write at once), while
    another thread makes the rounds; the calls are watched whole, the other thread not at all. */
void runBesideUiThread (const PluginModule& module, const UiRounds& ui, double seconds)
{
    RawInstance instance (module);
    ParamID gain = 0, bypass = 0;
    constexpr int blockSize = 512;
    const bool ready = instance.isValid() && instance.findParameter (u"Output Gain", gain)
                       && instance.findBypassParameter (bypass) && instance.prepare (blockSize);
    check (ready, std::string (ui.name) + ": instance prepared");
    if (!ready)
        return;

    auto input = makeInput (blockSize);
    Stereo output (blockSize);
    Caller caller (instance, gain, bypass);
    caller.playing = false;

    if (testhost::CallWatch::watchesLocks())
        testhost::LockWatch::reset();
    testhost::RoundsThread uiThread ([&] (int round) { return ui.round (instance, gain, bypass, round); });

    Counts counts;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    for (int i = 0; std::chrono::steady_clock::now() < end && !uiThread.hasFailed(); ++i)
    {
        std::vector<Point> points{{false, 0, 0.5 + 0.1 * (i % 4)}, {false, 200, 0.45 + 0.1 * (i % 3)}};
        if (i % 8 == 0)
            points.push_back ({true, 300, (i / 8) % 2 != 0 ? 1.0 : 0.0});
        caller.call (input, output, 0, blockSize, points, counts);
    }
    const int rounds = uiThread.stop();

    check (!uiThread.hasFailed() && rounds > 0,
           std::string (ui.name) + ": the UI thread made its rounds (" + std::to_string (rounds)
               + (uiThread.hasFailed() ? ", the last one failed)" : ")"));
    check (counts.heapCalls == 0 && counts.lockWaits == 0,
           std::string (ui.name) + ": no heap calls and no lock waits inside process()" + describe (counts));
    if (counts.lockWaits > 0)
        testhost::RoundsThread::printWaits();
}

/** A host's UI thread beside its audio thread: writing the parameters the audio thread applies, saving
    and restoring the state, opening and closing the editor. Whatever it does, process() waits for no
    lock and touches no heap. */
void watchBesideUiThread (const PluginModule& module, double seconds)
{
    const UiRounds cases[] = {
        {"the UI thread writes Output Gain and the bypass (setParamNormalized) and reads the state",
         [] (RawInstance& instance, ParamID gain, ParamID bypass, int round)
         {
             auto& controller = instance.getController();
             controller.setParamNormalized (gain, 0.3 + 0.1 * (round % 5));
             controller.setParamNormalized (bypass, round % 2);
             return instance.getState().getSize() > 0;
         }},
        {"the UI thread restores states with other Output Gain levels (setState)",
         [] (RawInstance& instance, ParamID, ParamID, int round)
         {
             const auto state = stateWithGain (instance, round % 2 != 0 ? -12.0 : 3.0);
             return !state.isEmpty() && instance.setState (state);
         }},
        {"the UI thread opens and closes the editor",
         [] (RawInstance& instance, ParamID, ParamID, int)
         {
             EditorFrame frame;
             if (!frame.open (instance.getController()))
                 return false;
             frame.serve (std::chrono::milliseconds (300));
             frame.close();
             return true;
         }},
    };
    for (const auto& c : cases)
        runBesideUiThread (module, c, seconds);
}

using testhost::PausePoints;

// Only a thread that never comes takes this long (counted by FaultLimit).
constexpr auto releaseLimit = std::chrono::milliseconds (60000);
constexpr int releaseBlockSize = 512;

/** Finds the parameters the automated block writes and prepares the instance for it. */
bool prepareForRelease (RawInstance& instance, ParamID& gain, ParamID& bypass)
{
    return instance.isValid() && instance.findParameter (u"Output Gain", gain)
           && instance.findBypassParameter (bypass) && instance.prepare (releaseBlockSize);
}

/** Terminates and releases the controller on a thread of its own while a change (when `held`) waits on
    its way to it at an armed pause point, waits until the release has ended or terminate() passed
    `waitSite` and sleeps in a lock wait, checks that the release did not end, and lets the change go.
    The site alone proves no wait (a terminate() that takes no lock passes it too); the sleep does. The
    check comes first: a change let go after a release that did not wait for it enters freed memory,
    which may crash the caller or not. */
void releaseControllerWithChangeHeld (RawInstance& instance, const PausePoints& pause, bool held,
                                      int waitSite, std::atomic<bool>& released)
{
    std::atomic<int> releaserId{0};
    std::thread releaser (
        [&]
        {
            releaserId = testhost::currentThreadId();
            instance.releaseController();
            released = true;
        });
    bool waits = false;
    FaultLimit stuck (releaseLimit);
    while (held && !released && !waits && !stuck.reached())
        waits = pause.await (waitSite, 10) != 0 && testhost::sleepsInLockWait (releaserId);
    const bool releasedWhileHeld = released;
    std::cout << "  "
              << (releasedWhileHeld ? "the controller was terminated and released with the change held"
                  : waits           ? "terminate() waits for the change held"
                                    : "the release is stuck")
              << "; letting the change go" << std::endl;
    check (held && !releasedWhileHeld, "the controller was not released under the change held");
    pause.release();
    releaser.join();
}

/** One block with Output Gain and bypass points, as a host plays right before it closes a session;
    whether the instance played it (processed, its output finite). */
bool playAutomatedBlock (RawInstance& instance, ParamID gain, ParamID bypass, int seed)
{
    auto input = makeInput (releaseBlockSize);
    Stereo output (releaseBlockSize);
    Counts ignored;
    Caller caller (instance, gain, bypass);
    caller.call (
        input, output, 0, releaseBlockSize,
        {{false, 0, 0.3 + 0.1 * (seed % 5)}, {false, 100, 0.6}, {true, 200, seed % 2 != 0 ? 1.0 : 0.0}},
        ignored);
    for (const auto& channel : output.channels)
        for (const float sample : channel)
            if (!std::isfinite (sample))
                return false;
    return caller.lastResult == Steinberg::kResultOk;
}

/** A change told to the controller on one thread (a state restored on a host thread, as the plug-in's
    own threads write) is held at the controller's door while the host terminates and releases the
    controller on another, then let go: it must find nothing to crash on. With terminate() waiting for
    changes already on their way, the release waits for the held change instead. */
void releaseDuringNotice (const PluginModule& module)
{
    const PausePoints pause (module.getLibrary());
    check (pause.found(), "the library exports its pause points");
    if (!pause.found())
        return;

    RawInstance instance (module);
    ParamID gain = 0, bypass = 0;
    const bool ready = prepareForRelease (instance, gain, bypass);
    check (ready, "instance prepared");
    if (!ready)
        return;
    playAutomatedBlock (instance, gain, bypass, 1);
    instance.stop();
    const auto state = stateWithGain (instance, -12.0);
    instance.disconnect();

    pause.arm (PausePoints::controllerNotice, 1);
    pause.arm (PausePoints::controllerTerminateWaits, 0);
    std::atomic<bool> restored{false}, released{false};
    std::thread notifier ([&] { restored = instance.setState (state); });
    const bool held = pause.reaches (PausePoints::controllerNotice, releaseLimit);
    check (held, "a change is held on its way to the controller");
    releaseControllerWithChangeHeld (instance, pause, held, PausePoints::controllerTerminateWaits, released);
    notifier.join();
    check (restored && released, "the state was restored and the controller released");
}

/** The processor's change for the host display that an edit in the editor makes on the message thread
    (it marks the project changed) is held there after it took the controller from the processor's
    listeners and before the controller read anything, while the host terminates and releases the
    controller on a thread of its own: the release must wait for the change, not free the controller
    under it. */
void releaseDuringDisplayChange (const PluginModule& module)
{
    const PausePoints pause (module.getLibrary());
    check (pause.found(), "the library exports its pause points");
    if (!pause.found())
        return;

    RawInstance instance (module);
    ParamID gain = 0, bypass = 0;
    const bool ready = prepareForRelease (instance, gain, bypass);
    check (ready, "instance prepared");
    if (!ready)
        return;
    playAutomatedBlock (instance, gain, bypass, 1);
    instance.stop();
    instance.disconnect();

    pause.arm (PausePoints::controllerProcessorChanged, 1);
    pause.arm (PausePoints::controllerTerminateWaitsForDisplay, 0);
    pause.markProjectsChanged();
    const bool held = pause.reaches (PausePoints::controllerProcessorChanged, releaseLimit);
    check (held, "a change for the host display is held on the message thread on its way to the controller");

    std::atomic<bool> released{false};
    releaseControllerWithChangeHeld (instance, pause, held, PausePoints::controllerTerminateWaitsForDisplay,
                                     released);
    check (released, "the controller was released once the change was told");
}

/** Several threads at once, each creating instances, playing one automated block and releasing them
    right after, controller first or component first; beside every controller-first release another
    thread restores a state, whose changes go to the controller being released, and the message thread
    marks every instance's project changed, as an edit in an editor does, whose changes for the host
    display go to the controllers of all threads. Nothing may crash. */
void releaseAfterAutomatedBlocks (const PluginModule& module)
{
    const PausePoints hooks (module.getLibrary());
    check (hooks.found(), "the library exports its test functions");
    if (!hooks.found())
        return;
    constexpr int numThreads = 6, instancesPerThread = 16;
    std::atomic<int> released{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (
            [&, t]
            {
                for (int i = 0; i < instancesPerThread; ++i)
                {
                    RawInstance instance (module);
                    ParamID gain = 0, bypass = 0;
                    if (!prepareForRelease (instance, gain, bypass))
                    {
                        ++failed;
                        continue;
                    }
                    playAutomatedBlock (instance, gain, bypass, i);
                    if ((t + i) % 2 == 0)
                    {
                        instance.stop();
                        const auto state = stateWithGain (instance, (i % 3) * -6.0 - 3.0);
                        instance.disconnect();
                        std::thread notifier ([&] { instance.setState (state); });
                        hooks.markProjectsChanged();
                        instance.releaseController();
                        notifier.join();
                        instance.releaseComponent();
                    }
                    else
                    {
                        instance.releaseComponent();
                        instance.releaseController();
                    }
                    ++released;
                }
            });
    for (auto& thread : threads)
        thread.join();
    check (failed == 0 && released == numThreads * instancesPerThread,
           std::to_string (released.load()) + " instances released right after an automated block, "
               + std::to_string (failed.load()) + " not made");
}

/** The last instance, released on one thread, is held after its component let the plug-in's message
    thread go and before it let JUCE go, while another thread makes an instance: that instance starts a
    message thread of its own, which must dispatch (making its processor waits for the message thread),
    and the instance must play. A thread that never comes back from making it ends the caller. */
void makeBesideLastRelease (const PluginModule& module)
{
    const PausePoints pause (module.getLibrary());
    check (pause.found(), "the library exports its pause points");
    if (!pause.found())
        return;

    auto last = std::make_unique<RawInstance> (module);
    ParamID gain = 0, bypass = 0;
    const bool ready = prepareForRelease (*last, gain, bypass);
    check (ready, "instance prepared");
    if (!ready)
        return;
    playAutomatedBlock (*last, gain, bypass, 1);

    pause.arm (PausePoints::componentMessageThreadReleased, 1);
    std::thread releaser ([&] { last.reset(); });
    const bool held = pause.reaches (PausePoints::componentMessageThreadReleased, releaseLimit);
    check (held, "the last release is held between the message thread and JUCE's initialiser");

    std::unique_ptr<RawInstance> next;
    bool nextReady = false;
    std::promise<void> madeNext;
    std::thread maker (
        [&]
        {
            next = std::make_unique<RawInstance> (module);
            nextReady = prepareForRelease (*next, gain, bypass);
            madeNext.set_value();
        });
    const bool made = readyWithin (madeNext.get_future(), releaseLimit);
    check (made, "an instance made meanwhile is made: its message thread dispatches");
    pause.release();
    releaser.join();
    if (!made)
    {
        std::cout << "checks failed: the thread making an instance never came back" << std::endl;
        std::_Exit (1);
    }
    maker.join();
    check (nextReady, "the instance made meanwhile is prepared");
    if (nextReady)
        playAutomatedBlock (*next, gain, bypass, 2);
    next.reset();
}

/** A host's UI thread serving an open editor's run loop, which JUCE then takes for its message thread,
    makes instances beside loader threads and a thread restoring states (testhost::makeBesideEditor). */
void makeBesideEditor (const PluginModule& module, const testhost::CreationRun& run)
{
    RawInstance shown (module), restored (module);
    EditorFrame frame;
    ParamID gain = 0, bypass = 0;
    const bool ready = prepareForRelease (restored, gain, bypass) && frame.open (shown.getController());
    check (ready, std::string (run.name) + ": an instance shows its editor on this thread's run loop");
    if (!ready)
        return;
    const juce::MemoryBlock states[] = {stateWithGain (restored, -12.0), stateWithGain (restored, 3.0)};
    testhost::makeBesideEditor ({[&] (int seed, bool editor)
                                 {
                                     RawInstance instance (module);
                                     ParamID g = 0, b = 0;
                                     if (!prepareForRelease (instance, g, b)
                                         || !playAutomatedBlock (instance, g, b, seed))
                                         return false;
                                     if (!editor)
                                         return true;
                                     EditorFrame instanceEditor (&frame);
                                     const bool opened = instanceEditor.open (instance.getController());
                                     frame.serve (std::chrono::milliseconds (5));
                                     return opened;
                                 },
                                 [&] { frame.serve (std::chrono::milliseconds (2)); },
                                 [&] (int round) { return restored.setState (states[round % 2]); }},
                                run);
}

/** A host's editors, all served by one run loop, as JUCE's own hosting and others give them: closing
    either of two open editors, in either order, leaves the other's descriptors (its X connection among
    them) on the run loop, and the last one closed takes them off. A host that destroys its window before
    it removes the editor ends nothing: the caller has no X error handler of its own, so Xlib's default
    one would end it over an error the plug-in's requests meet. */
void checkEditors (const PluginModule& module)
{
    constexpr auto limit = std::chrono::minutes (1);
    RawInstance first (module), second (module);
    for (const bool firstClosedFirst : {true, false})
    {
        const std::string order = firstClosedFirst ? "the first closed first" : "the second closed first";
        EditorFrame frame;
        EditorFrame other (&frame);
        const bool open = frame.open (first.getController()) && other.open (second.getController());
        check (open, order + ": two editors open on one run loop");
        if (!open)
            return;
        const auto served = frame.numDescriptors();
        (firstClosedFirst ? frame : other).close();
        check (served > 0 && frame.numDescriptors() == served,
               order + ": the editor left open keeps its " + std::to_string (served)
                   + " descriptors on the run loop (" + std::to_string (frame.numDescriptors()) + ")");
        (firstClosedFirst ? other : frame).close();
        check (frame.numDescriptors() == 0, order + ": the last editor closed takes them off ("
                                                + std::to_string (frame.numDescriptors()) + ")");
    }

    EditorFrame frame;
    EditorFrame next (&frame);
    const bool open = frame.open (first.getController());
    check (open, "an editor opens");
    if (!open)
        return;
    frame.destroyWindow();
    frame.close();
    // The plug-in's requests on the destroyed window come back as errors on its connection; an editor
    // opened and shown after them, and everything on that connection read, proves they were handled.
    const bool opened = next.open (second.getController());
    FaultLimit shown (limit);
    while (opened && !next.isShowingEditor() && !shown.reached())
        frame.serve (std::chrono::milliseconds (1));
    check (opened && next.isShowingEditor() && frame.serveUntilQuiet (limit),
           "the host that destroyed its window before it removed the editor lives on, and opens another");
    next.close();
}

/** For an instruction count (bench/long_blocks.sh): blocks of 65536 samples after a preparation for
    32, with `numPoints` Output Gain points in the first 32 samples of each. */
int renderLongBlocks (const PluginModule& module, int numPoints)
{
    constexpr int prepared = 32, blockSize = 65536, numBlocks = 3;
    RawInstance instance (module);
    ParamID gain = 0, bypass = 0;
    if (!instance.isValid() || !instance.findParameter (u"Output Gain", gain)
        || !instance.findBypassParameter (bypass) || !instance.prepare (prepared))
        return 1;
    auto input = makeInput (numBlocks * blockSize);
    Counts counts;
    Caller (instance, gain, bypass)
        .render (input, blockSize,
                 numPoints > 0
                     ? manyPoints (blockSize, numBlocks * blockSize, numPoints, 0, prepared, {0.3, 0.9})
                     : std::vector<Point>{},
                 counts);
    std::cout << numBlocks << " blocks of " << blockSize << " samples prepared for " << prepared << ", "
              << numPoints << " points in each" << std::endl;
    return 0;
}

/** A switch that runs one case of a table with the VST3 bundle and the LV2's library: `<switch> <case>
    <bundle.vst3> <the LV2's library>`. */
struct CopiesSwitch
{
    const char* name;
    const CopiesCases& (*cases)();
};

const CopiesSwitch copiesSwitches[] = {{"--x-errors", xErrorCases},
                                       {"--display-lists", displayListCases},
                                       {"--child-processes", childProcessCases}};
} // namespace

int run (int argc, char** argv)
{
    for (const auto& copies : copiesSwitches)
        if (argc == 5 && std::strcmp (argv[1], copies.name) == 0)
        {
            testhost::CallWatch::stopWatching();
            return runCopiesCase (copies.cases(), argv[2], argv[3], argv[4]);
        }
    if (argc == 4 && std::strcmp (argv[1], "--no-run-loop") == 0)
    {
        testhost::CallWatch::stopWatching();
        return runNoRunLoopCases (argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp (argv[1], "--host-calls") == 0)
    {
        testhost::CallWatch::stopWatching();
        return runHostCallCase (argv[2], argv[3]);
    }
    if (argc == 5 && std::strcmp (argv[1], "--fftw-planner") == 0)
    {
        testhost::CallWatch::stopWatching();
        return runFftwPlannerCase (argv[2], argv[3], argv[4]);
    }
    if (argc == 5 && std::strcmp (argv[1], "--display-life") == 0)
    {
        testhost::CallWatch::stopWatching();
        return runDisplayLifeCase (argv[2], argv[3], argv[4]);
    }
    if (argc == 5 && std::strcmp (argv[1], "--host-wait") == 0)
    {
        testhost::CallWatch::stopWatching();
        const PluginModule module (argv[3]);
        check (module.isLoaded(),
               "the bundle loads through ModuleEntry and GetPluginFactory " + module.getError());
        if (module.isLoaded() && !runHostWaitRow (module, argv[2], argv[4]))
            check (false, std::string ("a row named ") + argv[2]);
        return testhost::reportChecks();
    }
    const std::string mode = argc == 3 ? argv[1] : "";
    const bool threaded = mode == "--threaded";
    const bool editors = mode == "--editors";
    const bool releases = mode == "--release-during-notice" || mode == "--release-during-display-change"
                          || mode == "--release-after-blocks" || mode == "--release-beside-creation";
    const auto* creations = testhost::findCreationRun (mode);
    const bool measuresCost = argc == 4 && std::strcmp (argv[2], "--long-blocks") == 0;
    if (argc != 2 && !threaded && !editors && !releases && creations == nullptr && !measuresCost)
    {
        std::cerr << "usage: lumaris_vst3caller [--threaded | --editors | --release-during-notice | "
                     "--release-during-display-change | --release-after-blocks | --release-beside-creation | "
                     "--creations-beside-editor | --creations-stress] "
                     "<bundle.vst3> "
                     "[--long-blocks <points per block>]\n";
        for (const auto& copies : copiesSwitches)
            std::cerr << "       lumaris_vst3caller " << copies.name << " <"
                      << copiesCaseNames (copies.cases()) << "> <bundle.vst3> <the LV2's library>\n";
        std::cerr << "       lumaris_vst3caller --no-run-loop <" << noRunLoopHostNames()
                  << "> <bundle.vst3>\n"
                  << "       lumaris_vst3caller --host-calls <" << hostCallCaseNames() << "> <bundle.vst3>\n"
                  << "       lumaris_vst3caller --fftw-planner <" << fftwPlannerCaseNames()
                  << "> <bundle.vst3> <the LV2's library>\n"
                  << "       lumaris_vst3caller --display-life <" << displayLifeCaseNames()
                  << "> <bundle.vst3> <the LV2's library>\n"
                  << "       lumaris_vst3caller --host-wait <" << hostWaitRowNames()
                  << "> <bundle.vst3> <the editor snapshot tool>\n";
        return 2;
    }
    PluginModule module (argv[argc == 3 ? 2 : 1]);
    check (module.isLoaded(),
           "the bundle loads through ModuleEntry and GetPluginFactory " + module.getError());
    if (!module.isLoaded())
        return 1;
    if (editors)
    {
        testhost::CallWatch::stopWatching();
        checkEditors (module);
        return testhost::reportChecks();
    }
    if (creations != nullptr)
    {
        testhost::CallWatch::stopWatching();
        makeBesideEditor (module, *creations);
        return testhost::reportChecks();
    }
    if (measuresCost)
    {
        testhost::CallWatch::stopWatching();
        return renderLongBlocks (module, std::atoi (argv[3]));
    }
    if (releases)
    {
        // Nothing is counted here; the watchers only slow the threads down.
        testhost::CallWatch::stopWatching();
        if (mode == "--release-during-notice")
            releaseDuringNotice (module);
        else if (mode == "--release-during-display-change")
            releaseDuringDisplayChange (module);
        else if (mode == "--release-after-blocks")
            releaseAfterAutomatedBlocks (module);
        else
            makeBesideLastRelease (module);
        return testhost::reportChecks();
    }

    testhost::CallWatch::nameLibrary (module.getLibraryFileName().c_str());
    std::cout << "  heap calls counted through " << testhost::CallWatch::heapCounting() << std::endl;
    {
        // The count must see what the plug-in's library allocates, or every check of it passes for nothing.
        RawInstance instance (module);
        const auto saving = testhost::CallWatch::watch ([&] { instance.getState(); });
        check (saving.heapCalls > 0, "the count sees the plug-in's own heap calls when it saves ("
                                         + std::to_string (saving.heapCalls) + ")");
    }
    const bool watchingLocks = testhost::CallWatch::watchesLocks();
    if (watchingLocks)
        testhost::LockWatch::reset();
    else
        std::cout << "  the lock watch is off under the sanitizers" << std::endl;

    if (threaded)
    {
        watchBesideUiThread (module, threadedSeconds);
    }
    else
    {
        compareLongBlocks (module);
        watchRealTime (module);
        if (watchingLocks)
            checkLockSites();
    }

    return testhost::reportChecks();
}
} // namespace vst3caller

int main (int argc, char** argv)
{
    return vst3caller::run (argc, argv);
}
