#include "FftwPlannerCases.h"

#include "Check.h"
#include "FaultLimit.h"
#include "Lv2Library.h"
#include "PluginChunk.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "RawLv2Instance.h"
#include "Watchdog.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fftw3.h>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// libfftw3f exports it; its public header does not declare it.
extern "C" void fftwf_set_planner_hooks (void (*before)(), void (*after)());

namespace vst3caller
{
namespace
{
using lv2caller::Lv2Library;

// Only a hang takes that long, sanitizers included (counted by FaultLimit).
constexpr auto limit = std::chrono::minutes (1);
constexpr int blockSize = 512, blocksPlayed = 4;

// Each library plans its transforms at its first preparation at a rate of a new size class: instances go
// through these in turn, so that both formats plan more than once.
constexpr double rates[] = {48000.0, 96000.0, 192000.0};
constexpr int numRates = (int) (sizeof (rates) / sizeof (rates[0]));

enum class Format
{
    vst3,
    lv2
};

struct Formats
{
    const PluginModule& vst3;
    Lv2Library& lv2;
};

/** The VST3's and the LV2's libraries, each loaded when a case asks. */
class Libraries
{
public:
    Libraries (std::string vst3Bundle, std::string lv2Library)
        : vst3Bundle (std::move (vst3Bundle)), lv2Library (std::move (lv2Library))
    {
    }

    bool loadBoth()
    {
        vst3 = std::make_unique<PluginModule> (vst3Bundle);
        testhost::check (vst3->isLoaded(), "the VST3 loads " + vst3->getError());
        if (!vst3->isLoaded())
            return false;
        lv2 = std::make_unique<Lv2Library> (lv2Library);
        testhost::check (lv2->descriptor != nullptr, "the LV2 loads beside the VST3");
        return lv2->descriptor != nullptr;
    }

    Formats formats() { return {*vst3, *lv2}; }

private:
    const std::string vst3Bundle, lv2Library;
    std::unique_ptr<PluginModule> vst3;
    std::unique_ptr<Lv2Library> lv2;
};

/** Two channels of blocks. */
using Channels = std::array<std::vector<float>, 2>;

Channels silence (int length)
{
    return {std::vector<float> ((size_t) length, 0.0f), std::vector<float> ((size_t) length, 0.0f)};
}

bool isFinite (const Channels& channels)
{
    for (const auto& channel : channels)
        for (const float sample : channel)
            if (!std::isfinite (sample))
                return false;
    return true;
}

/** The plug-in's own chunk in a format's state with instance values replaced; empty if it has none. */
juce::MemoryBlock withValues (const juce::MemoryBlock& state, const testhost::Block& values)
{
    testhost::Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (!testhost::splitChunk (state, instanceBlock, groupBlock, rest))
        return {};
    for (const auto& [id, value] : values)
        testhost::setBlockValue (instanceBlock, id, value);
    return testhost::joinChunk (instanceBlock, groupBlock, rest);
}

/** An instance of either format at a rate, for blocks of blockSize, as a host makes one: made, given
    instance values through its state, prepared. */
class Instance
{
public:
    Instance (Formats& formats, Format format, double rate, const testhost::Block& values = {})
    {
        if (format == Format::vst3)
        {
            vst3 = std::make_unique<RawInstance> (formats.vst3);
            valid = vst3->isValid()
                    && (values.empty() || vst3->setState (withValues (vst3->getState(), values)))
                    && vst3->prepare (blockSize, rate);
            return;
        }
        auto& library = formats.lv2;
        lv2 = std::make_unique<lv2caller::RawLv2Instance> (
            *library.descriptor, library.uridMap, library.ports, library.bundle.c_str(), rate, blockSize);
        if (!lv2->isValid())
            return;
        juce::MemoryBlock state;
        valid = values.empty()
                || (state.fromBase64Encoding (lv2->saveState())
                    && lv2->restoreState (withValues (state, values).toBase64Encoding().toStdString()));
    }

    bool isValid() const { return valid; }

    /** One block from in to out. */
    bool process (const Channels& in, Channels& out)
    {
        if (lv2 != nullptr)
        {
            lv2->run (in.data(), out.data(), 0, blockSize, 0, {}, true);
            return true;
        }
        float* inputs[] = {const_cast<float*> (in[0].data()), const_cast<float*> (in[1].data())};
        float* outputs[] = {out[0].data(), out[1].data()};
        Steinberg::Vst::AudioBusBuffers inputBus{}, outputBus{};
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        outputBus.channelBuffers32 = outputs;
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        return vst3->process (data) == Steinberg::kResultOk;
    }

private:
    std::unique_ptr<RawInstance> vst3;
    std::unique_ptr<lv2caller::RawLv2Instance> lv2;
    bool valid = false;
};

/** Two channels of a tone, one block long. */
Channels tone()
{
    auto block = silence (blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            block[(size_t) c][(size_t) i] = 0.3f * std::sin (0.02f * (float) (i + 100 * c));
    return block;
}

/** One instance of the format made at the rate, prepared, played for a few blocks and released, as a
    host does; whether it played (processed every block, its output finite). */
bool cycle (Formats& formats, Format format, double rate)
{
    Instance instance (formats, format, rate);
    if (!instance.isValid())
        return false;
    const auto in = tone();
    auto out = silence (blockSize);
    for (int b = 0; b < blocksPlayed; ++b)
        if (!instance.process (in, out) || !isFinite (out))
            return false;
    return true;
}

/** An instance in the filtered room: the direct signal unpositioned, no early reflections, air
    absorption on at its largest amount, whose filter convolves every block through the library's FFT
    plans. Once its first frame is in and the filter's design morphed in, its output depends on the
    input and those plans alone: two such instances of a library render alike sample for sample. */
class FilteredInstance
{
public:
    FilteredInstance (Formats& formats, Format format, double sampleRate)
        : rate (sampleRate),
          instance (formats, format, rate,
                    {{testhost::fourCC ("RoSS"), testhost::roomSimulatorSetup (true, false, false)},
                     {testhost::fourCC ("AirA"), testhost::airAbsorption (100.0, false)}})
    {
        settled = instance.isValid() && settle();
    }

    bool hasSettled() const { return settled; }

    /** Silence until nothing of what came before is left, then the input (whole blocks); finite, or
        empty. */
    Channels render (const Channels& input)
    {
        const auto quiet = silence (blockSize);
        auto block = silence (blockSize);
        for (int b = 0; b < flushBlocks; ++b)
            if (!instance.process (quiet, block))
                return {};
        auto output = silence ((int) input[0].size());
        for (size_t start = 0; start < input[0].size(); start += blockSize)
        {
            Channels in;
            for (int c = 0; c < 2; ++c)
                in[(size_t) c].assign (input[(size_t) c].begin() + (long) start,
                                       input[(size_t) c].begin() + (long) start + blockSize);
            if (!instance.process (in, block))
                return {};
            for (int c = 0; c < 2; ++c)
                std::copy (block[(size_t) c].begin(), block[(size_t) c].end(),
                           output[(size_t) c].begin() + (long) start);
        }
        return isFinite (output) ? output : Channels{};
    }

private:
    static constexpr float level = 0.5f, makeUpGain = 1.678804f; // the dry path's gain at 0 dB output level
    static constexpr double toneFrequency = 6000.0;              // a period of 8 samples at 48 kHz
    static constexpr int flushBlocks = 8;

    /** A 6 kHz tone in until three blocks in a row come out the same, between a tenth and nine tenths
        of the dry path's level (the air takes about half there): the frame and the filter's design are
        in (a preparation and a state restore put them in force) and nothing glides any more. */
    bool settle()
    {
        // Whole periods in a block at every rate.
        const int period = (int) (rate / toneFrequency);
        auto in = silence (blockSize), out = silence (blockSize), last = silence (blockSize);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                in[(size_t) c][(size_t) i] =
                    level * (float) std::sin (juce::MathConstants<double>::twoPi * (i % period) / period);
        FaultLimit settle (std::chrono::seconds (limit) / 2);
        for (int steady = 0; steady < 3;)
        {
            if (settle.reached() || !instance.process (in, out))
                return false;
            float peak = 0.0f;
            for (const auto& channel : out)
                for (const float sample : channel)
                    peak = std::max (peak, std::abs (sample));
            const bool filtered = peak > 0.1f * level * makeUpGain && peak < 0.9f * level * makeUpGain;
            steady = filtered && out == last ? steady + 1 : 0;
            last = out;
        }
        return true;
    }

    const double rate;
    Instance instance;
    bool settled = false;
};

/** Noise on two channels, whole blocks. */
Channels noise (int numBlocks)
{
    auto result = silence (numBlocks * blockSize);
    std::uint32_t seed = 777;
    for (auto& channel : result)
        for (auto& sample : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            sample = 0.5f * ((float) (seed >> 8) / (float) (1u << 24) * 2.0f - 1.0f);
        }
    return result;
}

/** What a host's own code does with FFTW beside the plug-in: the i-th of plans of several sizes and
    kinds, measured or estimated, made and destroyed. */
void planAsHost (int i)
{
    static constexpr int sizes[] = {64, 256, 1000, 1024, 4096, 6000, 8192};
    constexpr int numSizes = (int) (sizeof (sizes) / sizeof (sizes[0]));
    const int n = sizes[i % numSizes];
    const unsigned flags = (i / numSizes) % 2 == 0 ? FFTW_MEASURE : FFTW_ESTIMATE;
    auto* real = fftwf_alloc_real ((size_t) n);
    auto* bins = fftwf_alloc_complex ((size_t) n);
    const auto plan = i % 2 == 0 ? fftwf_plan_dft_1d (n, bins, bins, FFTW_FORWARD, flags)
                                 : fftwf_plan_dft_r2c_1d (n, real, bins, flags);
    fftwf_destroy_plan (plan);
    fftwf_free (real);
    fftwf_free (bins);
}

/** Lets a number of threads go on together once all have come. */
class StartTogether
{
public:
    explicit StartTogether (int numThreads) : waiting (numThreads) {}

    void arriveAndWait()
    {
        std::unique_lock<std::mutex> l (lock);
        if (--waiting == 0)
            condition.notify_all();
        condition.wait (l, [this] { return waiting == 0; });
    }

private:
    std::mutex lock;
    std::condition_variable condition;
    int waiting;
};

/** Threads, each cycling instances of its format through the rates, all starting at once; checks that
    every instance played. */
void cycleOnThreads (Formats& formats, const std::vector<Format>& threadFormats, int instancesPerThread,
                     testhost::Watchdog& watchdog, const std::string& what)
{
    StartTogether start ((int) threadFormats.size());
    std::atomic<int> played{0};
    std::vector<std::thread> threads;
    for (const auto format : threadFormats)
        threads.emplace_back (
            [&, format]
            {
                start.arriveAndWait();
                for (int i = 0; i < instancesPerThread; ++i)
                {
                    played += cycle (formats, format, rates[i % numRates]) ? 1 : 0;
                    watchdog.progress();
                }
            });
    for (auto& thread : threads)
        thread.join();
    const int expected = (int) threadFormats.size() * instancesPerThread;
    testhost::check (played == expected, std::to_string (played.load()) + " of " + std::to_string (expected)
                                             + " instances played: " + what);
}

/** Host threads that each do `work` (the round's number given) round after round, from their
    construction to stop(), after `onStart` on each. */
class HostThreads
{
public:
    HostThreads (int count, std::function<void (int)> work, std::function<void()> onStart = {})
        : numThreads (count)
    {
        for (int t = 0; t < count; ++t)
            threads.emplace_back (
                [this, t, work, onStart]
                {
                    if (onStart)
                        onStart();
                    for (int i = t; !done; ++i)
                    {
                        work (i);
                        if (rounds.fetch_add (1) < numThreads)
                        {
                            const std::lock_guard<std::mutex> l (lock);
                            firstRounds.notify_all();
                        }
                    }
                });
    }

    ~HostThreads() { stop(); }

    /** Whether as many rounds as threads were done within the limit, so that the host is at work. */
    bool started()
    {
        std::unique_lock<std::mutex> l (lock);
        return comesWithin (limit,
                            [&] (int stepMs)
                            {
                                return firstRounds.wait_for (l, std::chrono::milliseconds (stepMs),
                                                             [this] { return rounds >= numThreads; });
                            });
    }

    /** How many rounds the threads did. */
    int stop()
    {
        done = true;
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
        return rounds;
    }

private:
    const int numThreads;
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::mutex lock;
    std::condition_variable firstRounds;
    std::vector<std::thread> threads;
};

/** The VST3 made, played and released round after round on one thread while a host thread, with no
    thread safety set up, makes and destroys FFTW plans of its own from before the first instance to
    after the last. */
void besideHostPlans (Formats& formats)
{
    constexpr int rounds = 12;
    testhost::Watchdog watchdog ("the VST3 cycled beside the host's FFTW plans", limit);
    HostThreads host (1, planAsHost);
    testhost::check (host.started(), "the host plans");
    int played = 0;
    for (int round = 0; round < rounds; ++round)
    {
        played += cycle (formats, Format::vst3, rates[round % numRates]) ? 1 : 0;
        watchdog.progress();
    }
    const int plans = host.stop();
    testhost::check (played == rounds, std::to_string (played) + " of " + std::to_string (rounds)
                                           + " VST3 instances played beside " + std::to_string (plans)
                                           + " FFTW plans of the host's");
}

/** A host that made FFTW's planner thread-safe at its start (FFTW's own lock, libfftw3f_threads) plans
    on three threads, measured plannings among them, while both formats load and their instances are
    made through the rates on two threads. No thread may hang (the watchdog) or die. */
void threadSafeHost (Libraries& libraries)
{
    fftwf_make_planner_thread_safe();
    testhost::Watchdog watchdog ("a thread-safe host planning on three threads while both formats load",
                                 limit);
    HostThreads host (3, planAsHost);
    testhost::check (host.started(), "the host plans on three threads");
    if (!libraries.loadBoth())
        return;
    watchdog.progress();
    auto formats = libraries.formats();
    cycleOnThreads (formats, {Format::vst3, Format::lv2}, 2 * numRates, watchdog,
                    "the VST3 and the LV2 beside a thread-safe host planning on three threads");
    const int plans = host.stop();
    std::cout << "the host made " << plans << " plans meanwhile" << std::endl;
}

/** Planner hooks of the host's own, counting where they are called. */
namespace hostHooks
{
thread_local bool onHostPlanner = false;
std::atomic<int> before{0}, after{0}, elsewhere{0};

void enter()
{
    ++(onHostPlanner ? before : elsewhere);
}

void leave()
{
    ++(onHostPlanner ? after : elsewhere);
}
} // namespace hostHooks

/** A host with planner hooks of its own, set at its start, plans on one thread while both formats load
    and their instances are made through the rates on two threads: its hooks must be called around each
    of its own plannings and plan destructions, and never for the plug-in's. */
void hostWithHooks (Libraries& libraries)
{
    fftwf_set_planner_hooks (hostHooks::enter, hostHooks::leave);
    testhost::Watchdog watchdog ("a host with planner hooks of its own while both formats load", limit);
    HostThreads host (1, planAsHost, [] { hostHooks::onHostPlanner = true; });
    testhost::check (host.started(), "the host plans");
    if (!libraries.loadBoth())
        return;
    auto formats = libraries.formats();
    cycleOnThreads (formats, {Format::vst3, Format::lv2}, 2 * numRates, watchdog,
                    "the VST3 and the LV2 beside a host with planner hooks");
    const int plans = host.stop();
    // Each of the host's rounds is one planning and one plan destruction.
    testhost::check (hostHooks::before == 2 * plans && hostHooks::after == 2 * plans,
                     "the host's hooks were called around each of its " + std::to_string (plans)
                         + " plannings and plan destructions: " + std::to_string (hostHooks::before.load())
                         + " entries and " + std::to_string (hostHooks::after.load()) + " exits, "
                         + std::to_string (2 * plans) + " each expected");
    testhost::check (hostHooks::elsewhere == 0, "the host's hooks were called "
                                                    + std::to_string (hostHooks::elsewhere.load())
                                                    + " times on threads other than its planner's");
}

/** A host that forgets FFTW's wisdom and cleans FFTW up (fftwf_cleanup) round after round, between
    plannings of its own, while instances of both formats render and new ones are made through the
    rates (the later rates' transforms planned meanwhile): every render must be what the first instance
    of its library rendered before the host began, sample for sample. */
void besideHostCleanups (Formats& formats)
{
    testhost::Watchdog watchdog ("instances beside a host cleaning up its FFTW", limit);
    const auto input = noise (16);
    const Format both[] = {Format::vst3, Format::lv2};
    const char* names[] = {"VST3", "LV2"};
    std::vector<std::unique_ptr<FilteredInstance>> first;
    std::vector<Channels> references;
    for (const auto format : both)
    {
        first.push_back (std::make_unique<FilteredInstance> (formats, format, rates[0]));
        references.push_back (first.back()->hasSettled() ? first.back()->render (input) : Channels{});
        testhost::check (!references.back()[0].empty(),
                         std::string (names[(int) format])
                             + ": a first instance settles in the filtered room and renders");
        watchdog.progress();
    }

    // Small estimated plans, so that the planner is made and cleaned up again several times a millisecond.
    HostThreads host (1,
                      [] (int)
                      {
                          fftwf_complex bins[64];
                          fftwf_destroy_plan (
                              fftwf_plan_dft_1d (64, bins, bins, FFTW_FORWARD, FFTW_ESTIMATE));
                          fftwf_forget_wisdom();
                          fftwf_cleanup();
                      });
    testhost::check (host.started(), "the host cleans up");
    std::atomic<int> unchanged{0}, renders{0};
    std::vector<std::thread> threads;
    for (const auto format : both)
        threads.emplace_back (
            [&, format]
            {
                const auto f = (size_t) format;
                const auto checkRender = [&] (const Channels& output, const std::string& what)
                {
                    ++renders;
                    const bool same = output == references[f];
                    unchanged += same ? 1 : 0;
                    testhost::check (same, std::string (names[f]) + ": " + what
                                               + " renders as before the host's cleanups");
                };
                checkRender (first[f]->render (input), "the first instance");
                for (int i = 1; i <= numRates; ++i)
                {
                    const double rate = rates[i % numRates];
                    FilteredInstance instance (formats, format, rate);
                    const auto output = instance.hasSettled() ? instance.render (input) : Channels{};
                    watchdog.progress();
                    if (rate == rates[0])
                        checkRender (output, "a new instance at the first rate");
                    else
                        testhost::check (!output[0].empty(), std::string (names[f]) + ": a new instance at "
                                                                 + std::to_string ((int) rate)
                                                                 + " Hz settles and renders");
                }
                checkRender (first[f]->render (input), "the first instance, again");
            });
    for (auto& thread : threads)
        thread.join();
    const int cleanups = host.stop();
    std::cout << unchanged << " of " << renders << " renders unchanged beside " << cleanups
              << " cleanups of the host's" << std::endl;
}

struct Case
{
    const char* name;
    std::function<void (Libraries&)> run;
};

/** A case that needs both libraries loaded before it starts. */
std::function<void (Libraries&)> loaded (std::function<void (Formats&)> run)
{
    return [run] (Libraries& libraries)
    {
        if (!libraries.loadBoth())
            return;
        auto formats = libraries.formats();
        run (formats);
    };
}

const Case cases[] = {
    {"host-plans", loaded (besideHostPlans)},
    {"two-formats", loaded (
                        [] (Formats& f)
                        {
                            testhost::Watchdog watchdog ("the VST3 and the LV2 cycled on two threads", limit);
                            cycleOnThreads (f, {Format::vst3, Format::lv2}, 12, watchdog,
                                            "the VST3 and the LV2 on two threads");
                        })},
    {"first-instances",
     loaded (
         [] (Formats& f)
         {
             testhost::Watchdog watchdog ("the first instances of both formats on four threads", limit);
             cycleOnThreads (f, {Format::vst3, Format::lv2, Format::vst3, Format::lv2}, numRates, watchdog,
                             "the first instances of both formats, on four threads at once");
         })},
    {"thread-safe-host", threadSafeHost},
    {"host-hooks", hostWithHooks},
    {"host-cleanup", loaded (besideHostCleanups)},
};
} // namespace

std::string fftwPlannerCaseNames()
{
    std::string names;
    for (const auto& c : cases)
        names += (names.empty() ? "" : " | ") + std::string (c.name);
    return names;
}

int runFftwPlannerCase (const std::string& name, const std::string& vst3Bundle, const std::string& lv2Library)
{
    const Case* found = nullptr;
    for (const auto& c : cases)
        if (name == c.name)
            found = &c;
    if (found == nullptr)
    {
        std::cout << "FAIL: no case " << name << " (" << fftwPlannerCaseNames() << ")" << std::endl;
        return 2;
    }
    Libraries libraries (vst3Bundle, lv2Library);
    found->run (libraries);
    return testhost::reportChecks();
}
} // namespace vst3caller
