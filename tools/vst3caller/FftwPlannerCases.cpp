#include "FftwPlannerCases.h"

#include "Check.h"
#include "Lv2Library.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "RawLv2Instance.h"
#include "Watchdog.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <dlfcn.h>
#include <fftw3.h>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vst3caller
{
namespace
{
using lv2caller::Lv2Library;

constexpr auto limit = std::chrono::minutes (1); // only a hang takes that long, sanitizers included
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

/** The VST3's and the LV2's libraries, each loaded when a case asks: loading one installs its planner
    hooks. */
class Libraries
{
public:
    Libraries (std::string vst3Bundle, std::string lv2Library)
        : vst3Bundle (std::move (vst3Bundle)), lv2Library (std::move (lv2Library))
    {
    }

    bool loadVst3()
    {
        vst3 = std::make_unique<PluginModule> (vst3Bundle);
        testhost::check (vst3->isLoaded(), "the VST3 loads " + vst3->getError());
        return vst3->isLoaded();
    }

    bool loadLv2()
    {
        lv2 = std::make_unique<Lv2Library> (lv2Library);
        testhost::check (lv2->descriptor != nullptr, "the LV2 loads beside the VST3");
        return lv2->descriptor != nullptr;
    }

    bool loadBoth() { return loadVst3() && loadLv2(); }

    Formats formats() { return {*vst3, *lv2}; }

private:
    const std::string vst3Bundle, lv2Library;
    std::unique_ptr<PluginModule> vst3;
    std::unique_ptr<Lv2Library> lv2;
};

/** Two channels of a tone in, two out, one block long. */
struct Block
{
    std::vector<float> in[2], out[2];

    Block()
    {
        for (int c = 0; c < 2; ++c)
        {
            in[c].resize (blockSize);
            out[c].assign (blockSize, 0.0f);
            for (int i = 0; i < blockSize; ++i)
                in[c][(size_t) i] = 0.3f * std::sin (0.02f * (float) (i + 100 * c));
        }
    }

    bool outputIsFinite() const
    {
        for (const auto& channel : out)
            for (const float sample : channel)
                if (!std::isfinite (sample))
                    return false;
        return true;
    }
};

bool playVst3 (RawInstance& instance, double rate)
{
    if (!instance.isValid() || !instance.prepare (blockSize, rate))
        return false;
    Block block;
    float* inputs[] = {block.in[0].data(), block.in[1].data()};
    float* outputs[] = {block.out[0].data(), block.out[1].data()};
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
    for (int b = 0; b < blocksPlayed; ++b)
        if (instance.process (data) != Steinberg::kResultOk || !block.outputIsFinite())
            return false;
    return true;
}

/** One instance of the format made at the rate, prepared, played for a few blocks and released, as a
    host does; whether it played (processed every block, its output finite). */
bool cycle (Formats& formats, Format format, double rate)
{
    if (format == Format::vst3)
    {
        RawInstance instance (formats.vst3);
        return playVst3 (instance, rate);
    }
    auto& lv2 = formats.lv2;
    lv2caller::RawLv2Instance instance (*lv2.descriptor, lv2.uridMap, lv2.ports, lv2.bundle.c_str(), rate,
                                        blockSize);
    if (!instance.isValid())
        return false;
    Block block;
    for (int b = 0; b < blocksPlayed; ++b)
    {
        instance.run (block.in, block.out, 0, blockSize, 0, {}, true);
        if (!block.outputIsFinite())
            return false;
    }
    return true;
}

/** What a host's own code does with FFTW beside the plug-in, with no thread safety set up: the i-th of
    plans of several sizes and kinds, measured or estimated, made and destroyed. */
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

/** What FFTW's planner hooks let in, whoever installed them: the caller's own fftwf_set_planner_hooks
    (the executable's symbol comes first for every library in the process) installs its watch around the
    pair asked for. A thread counts as inside from the moment the installed entry hook returned to it to
    its leaving, which is when that hook's lock, if it excludes, is held; so more than one inside at once
    is a lock that no longer excludes. A thread that entered before the watch went in is never counted. */
namespace plannerWatch
{
using Hook = void (*)();
std::atomic<Hook> installedEnter{nullptr}, installedLeave{nullptr};
std::atomic<int> installs{0}, inside{0}, mostInside{0};
thread_local bool counted = false;

// The next thread to enter may be held just inside, its entry hook returned, until let go.
std::mutex holdLock;
std::condition_variable holdChanged;
bool holdNext = false, holding = false, letGo = false;
std::atomic<int> arriving{0}; // the thread last come to the entry hook

using SetHooks = void (*) (Hook, Hook);
SetHooks realSetHooks()
{
    static const auto real = reinterpret_cast<SetHooks> (dlsym (RTLD_NEXT, "fftwf_set_planner_hooks"));
    return real;
}

void enter()
{
    arriving = testhost::currentThreadId();
    if (const auto hook = installedEnter.load())
        hook();
    counted = true;
    const int now = ++inside;
    for (int most = mostInside; now > most && !mostInside.compare_exchange_weak (most, now);)
    {
    }
    std::unique_lock<std::mutex> l (holdLock);
    if (holdNext)
    {
        holdNext = false;
        holding = true;
        holdChanged.notify_all();
        holdChanged.wait (l, [] { return letGo; });
        holding = letGo = false;
    }
}

void leave()
{
    if (counted)
    {
        counted = false;
        --inside;
    }
    if (const auto hook = installedLeave.load())
        hook();
}

/** Holds the next thread to enter the planner inside it, and starts the planning that is to come;
    returns once that thread is held there (false if none comes within the limit). */
bool holdAtNextEntry (const std::function<void()>& startPlanning)
{
    {
        const std::lock_guard<std::mutex> l (holdLock);
        holdNext = true;
    }
    startPlanning();
    std::unique_lock<std::mutex> l (holdLock);
    return holdChanged.wait_for (l, limit, [] { return holding; });
}

void letHeldThreadGo()
{
    const std::lock_guard<std::mutex> l (holdLock);
    letGo = true;
    holdChanged.notify_all();
}
} // namespace plannerWatch
} // namespace
} // namespace vst3caller

extern "C" void fftwf_set_planner_hooks (void (*enter)(), void (*leave)())
{
    namespace watch = vst3caller::plannerWatch;
    watch::installedEnter = enter;
    watch::installedLeave = leave;
    ++watch::installs;
    watch::realSetHooks() (watch::enter, watch::leave);
}

namespace vst3caller
{
namespace
{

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

/** The VST3 made, played and released round after round on one thread while a host thread makes and
    destroys FFTW plans of its own from before the first instance to after the last. */
void besideHostPlans (Formats& formats)
{
    constexpr int rounds = 12;
    testhost::Watchdog watchdog ("the VST3 cycled beside the host's FFTW plans", limit);
    std::atomic<bool> done{false};
    std::atomic<int> plans{0};
    std::promise<void> firstPlan;
    std::thread host (
        [&]
        {
            for (int i = 0; !done; ++i)
            {
                planAsHost (i);
                if (++plans == 1)
                    firstPlan.set_value();
            }
        });
    // The plug-in's first planning is to meet the host's.
    firstPlan.get_future().wait();
    int played = 0;
    for (int round = 0; round < rounds; ++round)
    {
        played += cycle (formats, Format::vst3, rates[round % numRates]) ? 1 : 0;
        watchdog.progress();
    }
    done = true;
    host.join();
    testhost::check (played == rounds, std::to_string (played) + " of " + std::to_string (rounds)
                                           + " VST3 instances played beside " + std::to_string (plans.load())
                                           + " FFTW plans of the host's");
}

/** Host threads planning as planAsHost, from their construction to stop(). */
class HostPlanners
{
public:
    explicit HostPlanners (int numThreads)
    {
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back (
                [this, t]
                {
                    for (int i = t; !done; ++i)
                    {
                        planAsHost (i);
                        ++plans;
                    }
                });
    }

    ~HostPlanners() { stop(); }

    /** How many plans the threads made. */
    int stop()
    {
        done = true;
        for (auto& thread : threads)
            if (thread.joinable())
                thread.join();
        return plans;
    }

private:
    std::atomic<bool> done{false};
    std::atomic<int> plans{0};
    std::vector<std::thread> threads;
};

/** The planner's lock after whatever a case forced on it: two host threads plan while both formats'
    instances are made through the rates on two threads (each library plans at each). One thread at a
    time may be inside the planner throughout, and every instance must play. */
void checkPlannerLockExcludes (Formats& formats, const std::string& what)
{
    testhost::Watchdog watchdog ("the host planning on while both formats are made, " + what, limit);
    HostPlanners host (2);
    cycleOnThreads (formats, {Format::vst3, Format::lv2}, 2 * numRates, watchdog,
                    "the VST3 and the LV2 beside the host's planning, " + what);
    const int plans = host.stop();
    testhost::check (plannerWatch::mostInside == 1, std::to_string (plannerWatch::mostInside.load())
                                                        + " threads inside FFTW's planner at once, " + what
                                                        + " (" + std::to_string (plans)
                                                        + " plans of the host's)");
}

/** A host thread, with no lock of its own, inside the planner while both libraries load and install
    their hooks: it took no lock on entering and leaves through the plug-in's release. */
void planningAtLoad (Libraries& libraries)
{
    const std::string what = "after a planning held inside the planner while both formats loaded";
    auto watchdog =
        std::make_unique<testhost::Watchdog> ("a planning held inside the planner at the load", limit);
    fftwf_set_planner_hooks (nullptr, nullptr); // the watch alone: the host sets up no lock
    const int installsBefore = plannerWatch::installs;
    std::thread host;
    const bool held = plannerWatch::holdAtNextEntry ([&] { host = std::thread ([] { planAsHost (0); }); });
    testhost::check (held, "the host's planning held inside the planner");
    const bool loaded = held && libraries.loadBoth();
    testhost::check (plannerWatch::installs > installsBefore, "loading the plug-in installed planner hooks");
    plannerWatch::letHeldThreadGo();
    host.join();
    watchdog.reset();
    if (loaded)
    {
        auto formats = libraries.formats();
        checkPlannerLockExcludes (formats, what);
    }
}

/** A host thread inside the planner through the VST3's hooks, holding their lock, while the LV2 loads and
    installs its own: it leaves through the LV2's, which must let go of what it took, and another thread
    coming to the LV2's hooks meanwhile must wait for it. */
void holderAtSecondLoad (Libraries& libraries)
{
    const std::string what = "after a planning held inside the VST3's lock while the LV2 loaded";
    // A release that lets go of nothing leaves the second waiting for good: the watchdog ends the case.
    auto watchdog = std::make_unique<testhost::Watchdog> ("a planning held inside the VST3's lock", limit);
    if (!libraries.loadVst3())
        return;
    std::thread holder;
    const bool held = plannerWatch::holdAtNextEntry ([&] { holder = std::thread ([] { planAsHost (0); }); });
    testhost::check (held, "the host's planning held inside the VST3's planner lock");
    const bool loaded = held && libraries.loadLv2();
    std::atomic<int> secondThread{0};
    std::thread second (
        [&]
        {
            secondThread = testhost::currentThreadId();
            planAsHost (1);
        });
    // The second is let in beside the holder, or waits for it at the lock.
    const auto waitsAtLock = [&]
    {
        return secondThread != 0 && plannerWatch::arriving == secondThread
               && testhost::sleepsInLockWait (secondThread);
    };
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (plannerWatch::inside < 2 && !waitsAtLock() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    testhost::check (plannerWatch::inside < 2 && waitsAtLock(),
                     "a second planning waited at the lock while the first was inside");
    plannerWatch::letHeldThreadGo();
    holder.join();
    second.join();
    watchdog.reset();
    if (loaded)
    {
        auto formats = libraries.formats();
        checkPlannerLockExcludes (formats, what);
    }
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
    {"planning-at-load", planningAtLoad},
    {"holder-at-second-load", holderAtSecondLoad},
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
