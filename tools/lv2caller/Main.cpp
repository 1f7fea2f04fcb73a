// A host of its own for the LV2, with no plug-in hosting library on its side: it loads the built library,
// takes its descriptor and calls run() in the block patterns real hosts make: blocks longer than the
// largest it announced (2048 and 513 after 512, 65536 after 32), short ones (1, 3 and 7 samples) and
// empty ones between blocks, with the output gain automated by patch:Set events and the enabled port
// switched. Every whole run() call is watched on the calling thread: no heap call and no lock wait, and
// no blocking lock but the wrapper's own. A block longer than announced must render as the same input
// and automation in blocks of the announced size, sample for sample: each event applies in the slice it
// falls in, as in a block of that size, and an event of an empty block with the block that follows.
//
// With --threaded, a host's UI thread restores states and opens and closes the editor while run() goes on
// in the calling thread: no run() may wait for a lock or touch the heap (needs an X display).
//
// Usage: lumaris_lv2caller [--threaded] <the plug-in's library inside its bundle>
#include "CallWatch.h"
#include "Check.h"
#include "PluginChunk.h"
#include "PluginTurtle.h"
#include "RawLv2Editor.h"
#include "RawLv2Instance.h"
#include "RenderDifference.h"
#include "RoundsThread.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <iostream>
#include <thread>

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

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitized build renders so slowly that those hand-overs from the plug-in's own threads land inside a
// render, at slightly different samples in the two instances (seen: up to 0.006); the faults this
// catches differ by 0.09 to 1.8.
constexpr float allowedDifference = 0.02f;
#else
constexpr float allowedDifference = 0.0f;
#endif

using testhost::check;

/** One run() call: its place in the signal, its events and the enabled port's value. */
struct Run
{
    std::size_t start = 0;
    int length = 0;
    std::vector<ParameterPoint> points;
    bool enabled = true;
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
        const auto counts =
            instance.run (input, r.output, run.start, run.length, parameter, run.points, run.enabled);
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
    ones. False when that does not happen within two minutes, which only a fault reaches. */
bool settle (RawLv2Instance& instance, int blockLength, LV2_URID parameter)
{
    std::vector<float> ones[2], out[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        ones[ch].assign ((std::size_t) blockLength, 1.0f);
        out[ch].assign ((std::size_t) blockLength, 0.0f);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    for (int steady = 0; steady < 3;)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        instance.run (ones, out, 0, blockLength, parameter, {}, true);
        const bool atGain = out[0].back() == makeUpGain && out[1].back() == makeUpGain;
        steady = atGain ? steady + 1 : 0;
        if (!atGain)
            std::this_thread::sleep_for (
                std::chrono::milliseconds (1)); // leave the plug-in's threads the core
    }
    for (auto& channel : ones)
        std::fill (channel.begin(), channel.end(), 0.0f);
    for (int done = 0; done < reportedLatency + 2 * blockLength; done += blockLength)
        instance.run (ones, out, 0, blockLength, parameter, {}, true);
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

    /** An instance announced `announced` samples, in the transparent room, settled. */
    std::unique_ptr<RawLv2Instance> transparentInstance (int announced)
    {
        auto instance = std::make_unique<RawLv2Instance> (descriptor, uridMap, ports, bundlePath.c_str(),
                                                          sampleRate, announced);
        if (!instance->isValid() || !instance->restoreState (transparentState (*instance))
            || !settle (*instance, announced, outputGain))
            return nullptr;
        return instance;
    }

    void runCase (const Case& c)
    {
        const juce::String tag = juce::String ("[") + c.name + "]";
        const auto runs = hostRuns (c);
        const auto reference = announcedSizeRuns (runs, c.announced);
        const auto length = runs.back().start + (std::size_t) runs.back().length;
        const std::vector<float> input[2] = {noise (length, 1), noise (length, 2)};

        // Each instance renders as soon as it has settled: the plug-in's own threads hand over what a
        // parameter change starts some time later, and the two renders must meet that at the same point.
        auto referenceInstance = transparentInstance (c.announced);
        const auto expected = referenceInstance != nullptr
                                  ? render (*referenceInstance, input, reference, outputGain)
                                  : Render{};
        auto hostInstance = transparentInstance (c.announced);
        check (hostInstance != nullptr && referenceInstance != nullptr,
               tag + " two instances announced " + juce::String (c.announced)
                   + " samples settle to the transparent room");
        if (hostInstance == nullptr || referenceInstance == nullptr)
            return;
        const auto hosted = render (*hostInstance, input, runs, outputGain);

        const auto d = testhost::differenceOf (hosted.output, expected.output);
        check (d.finite && d.peak > 0.1f && d.largest <= allowedDifference,
               tag + " renders as the same signal and automation in runs of at most "
                   + juce::String (c.announced) + " (" + juce::String ((int) runs.size()) + " runs against "
                   + juce::String ((int) reference.size()) + ", " + juce::String ((int) length)
                   + " samples; largest difference " + juce::String (d.largest, 6) + " at sample "
                   + juce::String ((juce::int64) d.at) + ", output peak " + juce::String (d.peak, 3) + ")");
        check (hosted.heapCalls == 0 && hosted.lockWaits == 0,
               tag + " run() makes no heap calls and waits for no lock: " + heapAndLocks (hosted));
        check (expected.heapCalls == 0 && expected.lockWaits == 0, tag + " the same in runs of at most "
                                                                       + juce::String (c.announced) + ": "
                                                                       + heapAndLocks (expected));
        check (hosted.latency == (float) reportedLatency,
               tag + " the latency port reads " + juce::String (hosted.latency));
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

    /** Opens the instance's editor on the calling thread, serves it for a while and closes it. */
    bool showEditor (RawLv2Instance& instance)
    {
        RawLv2Editor editor (library, descriptor, bundlePath.c_str(), instance.getHandle(), uridMap);
        editor.serve (std::chrono::milliseconds (300));
        return editor.isOpen();
    }

private:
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
    if (argc != 2 && !threaded)
    {
        std::cerr << "Usage: lumaris_lv2caller [--threaded] <the plug-in's library inside its bundle>"
                  << std::endl;
        return 2;
    }
    const juce::File library (argv[argc - 1]);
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
        std::cout << "FAIL: no LV2 descriptor in " << argv[argc - 1] << " ("
                  << (handle == nullptr ? dlerror() : "") << ")" << std::endl;
        return 1;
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
    else
    {
        Caller caller (handle, *descriptor, ports, bundle.getFullPathName().toStdString() + "/", gainUri);
        caller.checkCountSeesHeapCalls();
        testhost::LockWatch::reset(); // the save's locks are not the run path's
        const Case cases[] = {
            {"2048 after 512", 512, repeated ({2048}, 8, {512}), {100, 700, 1300, 1900}, 1, 4, 6},
            {"513 after 512", 512, repeated ({512, 513}, 32), {100, 512}, 1, 20, 30},
            {"65536 after 32",
             32,
             repeated ({65536}, 2, {32}),
             {100, 700, 1300, 1900, 30000, 65535},
             1,
             2,
             3},
            {"runs of 1, 3 and 7", 512, repeated ({1, 3, 7}, 300), {0, 2, 6}, 5, 300, 600},
            {"empty runs between runs of 512", 512, repeated ({512, 0}, 32), {0, 300}, 1, 10, 20},
        };
        for (const auto& c : cases)
            caller.runCase (c);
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

    std::cout << (testhost::numFailedChecks() == 0
                      ? "All checks passed"
                      : juce::String (testhost::numFailedChecks()) + " checks failed")
              << std::endl;
    return testhost::numFailedChecks() == 0 ? 0 : 1;
}
