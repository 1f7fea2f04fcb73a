#include "BenchmarkRun.h"

#include "BenchScene.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <numeric>
#include <functional>
#include <mutex>
#include <thread>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

// Kept out of line under a plain name so that callgrind can collect inside it alone
// (--toggle-collect=lumaris_bench_render_block): the measured blocks only.
extern "C" __attribute__ ((noinline)) void
lumaris_bench_render_block (Instances& instances, std::vector<juce::AudioBuffer<float>>& buffers,
                            juce::MidiBuffer& midi)
{
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i]->processBlock (buffers[i], midi);
}

// The warm-up's blocks: how many there are depends on the wall clock, so they must not be counted.
extern "C" __attribute__ ((noinline)) void
lumaris_bench_render_uncounted (Instances& instances, std::vector<juce::AudioBuffer<float>>& buffers,
                                juce::MidiBuffer& midi)
{
    for (size_t i = 0; i < instances.size(); ++i)
        instances[i]->processBlock (buffers[i], midi);
}

namespace bench
{
namespace
{
constexpr int repeatableSpan = 4096; // samples

double residentMB()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double wallSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

void dispatchMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Runs f; returns the wall time it took and adds the thread's CPU time to cpuSeconds unless null. */
template <typename Function>
double timed (Function&& f, double* cpuSeconds)
{
    const double cpu0 = threadCpuSeconds(), wall0 = wallSeconds();
    f();
    const double wall = wallSeconds() - wall0;
    if (cpuSeconds != nullptr)
        *cpuSeconds += threadCpuSeconds() - cpu0;
    return wall;
}

/** Keeps the rendering in step with the wall clock, as a playing host's audio thread is. */
class Pacer
{
public:
    explicit Pacer (const BenchmarkConfig& config) : blockSeconds (config.blockSize / config.rate) {}

    void waitForNextBlock()
    {
        next = juce::jmax (next + blockSeconds, wallSeconds() - blockSeconds); // no catching up
        for (;;)
        {
            const double left = next - wallSeconds();
            if (left <= 0.0)
                return;
            if (left >= 0.0005)
                std::this_thread::sleep_for (std::chrono::microseconds ((int) (0.5e6 * left)));
            else
                std::this_thread::yield();
        }
    }

private:
    double blockSeconds;
    double next = wallSeconds();
};

testhost::BenchScene sceneFor (const BenchmarkConfig& config, int index, int position)
{
    auto scene = config.scene == "worst" ? testhost::BenchScene::worst() : testhost::BenchScene::typical();
    // Instances spread over the stage; a drag moves each by half a metre back and forth.
    const int columns = 8;
    scene.x = -4.0f + 8.0f * (float) (index % columns) / (float) (columns - 1) + 0.5f * (float) position;
    scene.y = 1.0f + 0.6f * (float) ((index / columns) % 8);
    return scene;
}

void setState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    if (!state.isEmpty())
        instance.setStateInformation (state.getData(), (int) state.getSize());
}

class Renderer
{
public:
    Renderer (Instances& i, const BenchmarkConfig& config)
        : instances (i), noise (testhost::makeTestSignal ((int) config.rate, 11)),
          blockSize (config.blockSize)
    {
        for (size_t k = 0; k < instances.size(); ++k)
            buffers.emplace_back (2, blockSize);
        sounded.resize (instances.size(), false);
    }

    /** Renders one block on every instance; returns the wall time it took. Only measured blocks are
        rendered through the function callgrind counts. */
    double renderBlock (double* cpuSeconds, bool measured)
    {
        for (size_t k = 0; k < buffers.size(); ++k)
        {
            // Each instance reads its own stretch of the noise.
            const int start = (int) ((position + (int) k * 977) % (noise.getNumSamples() - blockSize));
            for (int ch = 0; ch < 2; ++ch)
                buffers[k].copyFrom (ch, 0, noise, ch, start, blockSize);
        }
        position = (position + blockSize) % (noise.getNumSamples() - blockSize);

        const double wall = timed (
            [this, measured]
            {
                if (measured)
                    lumaris_bench_render_block (instances, buffers, midi);
                else
                    lumaris_bench_render_uncounted (instances, buffers, midi);
            },
            cpuSeconds);

        for (size_t k = 0; k < buffers.size(); ++k)
            if (!sounded[k] && buffers[k].getMagnitude (0, blockSize) > 0.0f)
            {
                sounded[k] = true;
                ++numSounded;
            }
        return wall;
    }

    /** Instances that have put out sound so far: the room simulator is silent until its first frame. */
    std::atomic<int> numSounded{0};
    int numInstances() const { return (int) buffers.size(); }

private:
    Instances& instances;
    juce::AudioBuffer<float> noise;
    std::vector<juce::AudioBuffer<float>> buffers;
    std::vector<bool> sounded;
    juce::MidiBuffer midi;
    int blockSize;
    int position = 0;
};

std::unique_ptr<juce::AudioPluginInstance> openInstance (testhost::Host& host,
                                                         const juce::PluginDescription& d,
                                                         const BenchmarkConfig& config, int index)
{
    auto instance = host.create (d, config.rate, config.blockSize);
    if (instance == nullptr)
        return nullptr;
    instance->setRateAndBufferSizeDetails (config.rate, config.blockSize);
    if (config.isPeer())
    {
        // The peer plays its own defaults: the comparison is against it as a user first inserts it.
        instance->prepareToPlay (config.rate, config.blockSize);
        return instance;
    }
    const auto scene = sceneFor (config, index, 0);
    setState (*instance, scene.applyTo (testhost::getState (*instance)));
    if (!scene.isHeldBy (testhost::getState (*instance)))
    {
        std::cerr << "the instance did not take the " << config.scene << " scene\n";
        return nullptr;
    }
    instance->prepareToPlay (config.rate, config.blockSize);
    return instance;
}

/** The host's audio thread: renders every instance block after block, paced to the wall clock unless
    the configuration says otherwise, while the thread that starts it serves messages as a host's
    message thread does (the plug-in builds its frames on timers, and the drags set states there).
    It asks for real-time scheduling, which the system may refuse. */
class AudioThread
{
public:
    /** numBlocks 0: until stop(). With times, every block's wall time is recorded, and the thread CPU
        time of the render calls summed. */
    AudioThread (std::function<double (double*)> renderBlock, const BenchmarkConfig& config, int numBlocks,
                 std::vector<double>* times, double* cpuSeconds)
        : thread (
            [this, renderBlock, config, numBlocks, times, cpuSeconds]
            {
                pthread_setname_np (pthread_self(), "bench audio");
                // Real-time scheduling only when paced: a thread that never sleeps is throttled by the
                // kernel for tens of milliseconds every second.
                if (config.paced)
                {
                    sched_param param{};
                    param.sched_priority = 70;
                    pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
                }

                Pacer pacer (config);
                for (int b = 0; (numBlocks == 0 || b < numBlocks) && !stopRequested.load(); ++b)
                {
                    const double wall = renderBlock (cpuSeconds);
                    if (times != nullptr)
                        times->push_back (wall);
                    blocksRendered.store (b + 1);
                    if (config.paced)
                        pacer.waitForNextBlock();
                }
                finished.store (true);
            })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopRequested.store (true);
        if (thread.joinable())
            thread.join();
    }

    bool isFinished() const { return finished.load(); }
    int getBlocksRendered() const { return blocksRendered.load(); }

private:
    std::atomic<bool> stopRequested{false}, finished{false};
    std::atomic<int> blocksRendered{0};
    std::thread thread; // last: starts once the flags exist
};

/** Renders in real time until every instance has put out sound (its first frame arrived and faded in)
    and at least `seconds` have passed, so that nothing is measured before the scene runs; gives up
    after ten seconds. A repeatable configuration renders `seconds` of audio instead, however long that
    takes. Returns the number of instances still silent. */
int warmUp (Renderer& renderer, const BenchmarkConfig& config, double seconds)
{
    auto paced = config;
    paced.paced = true;
    const int numBlocks = config.repeatable ? juce::roundToInt (seconds * config.rate / config.blockSize) : 0;
    AudioThread audio ([&renderer] (double* cpu) { return renderer.renderBlock (cpu, false); }, paced,
                       numBlocks, nullptr, nullptr);
    const double start = wallSeconds();
    if (config.repeatable)
        while (!audio.isFinished())
            dispatchMessages (5);
    while (!config.repeatable && wallSeconds() - start < 10.0
           && (renderer.numSounded.load() < renderer.numInstances() || wallSeconds() - start < seconds))
        dispatchMessages (5);
    audio.stop();
    return renderer.numInstances() - renderer.numSounded.load();
}
/** Real-time factor per instance and block-time statistics of a measured run. */
void summarise (const BenchmarkConfig& config, std::vector<double> blockTimes, double cpuSeconds,
                BenchmarkResult& result)
{
    const double audioSeconds = (double) blockTimes.size() * config.blockSize / config.rate;
    result.realTimeFactor = cpuSeconds / audioSeconds / config.numInstances;
    result.blockMs = 1000.0 * config.blockSize / config.rate;
    std::sort (blockTimes.begin(), blockTimes.end());
    const auto percentileIndex = (size_t) std::min ((double) blockTimes.size() - 1.0,
                                                    std::ceil (0.999 * (double) blockTimes.size()) - 1.0);
    result.percentileMs = 1000.0 * blockTimes[percentileIndex];
    result.worstMs = 1000.0 * blockTimes.back();
    result.overruns = (int) std::count_if (blockTimes.begin(), blockTimes.end(),
                                           [&] (double t) { return 1000.0 * t > result.blockMs; });
}
} // namespace

bool runBenchmark (const BenchmarkConfig& config, const testhost::Options& plugin, BenchmarkResult& result)
{
    testhost::Host host;
    auto options = plugin;
    if (config.isPeer())
    {
        options.lv2Folder = config.peerFolder;
        options.lv2Uri = config.peerUri;
    }
    const auto found = host.find (config.format, options);
    if (found.isEmpty())
    {
        std::cerr << "no " << config.format << " plug-in found"
                  << (config.isPeer() ? " for the peer " + config.peerUri + " in " + config.peerFolder
                                      : juce::String())
                  << "\n";
        return false;
    }

    const double baseline = residentMB();
    Instances instances;
    instances.push_back (openInstance (host, *found[0], config, 0));
    if (instances.back() == nullptr)
        return false;
    {
        Renderer first (instances, config);
        warmUp (first, config, 0.5);
    }
    const double afterFirst = residentMB();

    for (int k = 1; k < config.numInstances; ++k)
    {
        instances.push_back (openInstance (host, *found[0], config, k));
        if (instances.back() == nullptr)
            return false;
    }
    Renderer renderer (instances, config);
    result.silentInstances = warmUp (renderer, config, 0.5);
    const double afterAll = residentMB();

    result.firstInstanceMB = afterFirst - baseline;
    result.perExtraInstanceMB =
        config.numInstances > 1 ? (afterAll - afterFirst) / (config.numInstances - 1) : 0.0;

    // The worst scene drags every source so that a new frame is due every 250 ms of audio.
    std::vector<std::array<juce::MemoryBlock, 2>> dragStates;
    if (config.scene == "worst")
        for (int k = 0; k < config.numInstances; ++k)
        {
            const auto hostState = testhost::getState (*instances[(size_t) k]);
            dragStates.push_back (
                {sceneFor (config, k, 1).applyTo (hostState), sceneFor (config, k, 0).applyTo (hostState)});
        }
    int dragInterval = juce::jmax (1, juce::roundToInt (0.25 * config.rate / config.blockSize));
    int numBlocks = juce::jmax (1, (int) (config.seconds * config.rate / config.blockSize));
    if (config.repeatable)
    {
        // The plug-in's transform blocks start at a random phase (its load spreads so), up to 4096 samples
        // apart: spans of whole multiples of that hold the same number of them whatever the phase.
        const int unit = repeatableSpan / std::gcd (repeatableSpan, config.blockSize);
        dragInterval = (dragInterval + unit - 1) / unit * unit;
        numBlocks = (numBlocks + unit - 1) / unit * unit;
    }
    std::vector<double> blockTimes;
    blockTimes.reserve ((size_t) numBlocks);
    double cpuSeconds = 0.0;
    {
        // A repeatable run's audio thread waits before each block a drag is due at until it is set.
        std::mutex dragLock;
        std::condition_variable dragged;
        int dragsSet = 0, blocksStarted = 0;
        const bool waitsForDrags = config.repeatable && !dragStates.empty();
        AudioThread audio (
            [&] (double* cpu)
            {
                if (waitsForDrags && blocksStarted++ % dragInterval == 0)
                {
                    std::unique_lock<std::mutex> l (dragLock);
                    dragged.wait (l, [&] { return dragsSet * dragInterval >= blocksStarted; });
                }
                return renderer.renderBlock (cpu, true);
            },
            config, numBlocks, &blockTimes, &cpuSeconds);
        for (int drags = 0; !audio.isFinished();)
        {
            // A drag moves every source at once, on the message thread, while the audio thread plays.
            if (!dragStates.empty() && audio.getBlocksRendered() >= drags * dragInterval)
            {
                for (size_t k = 0; k < instances.size(); ++k)
                    setState (*instances[k], dragStates[k][(size_t) (drags % 2)]);
                ++drags;
                const std::lock_guard<std::mutex> l (dragLock);
                dragsSet = drags;
                dragged.notify_all();
            }
            dispatchMessages (1);
        }
    }

    summarise (config, blockTimes, cpuSeconds, result);

    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    dispatchMessages (10);
    return true;
}
} // namespace bench

namespace bench
{
bool runReferenceLoad (const BenchmarkConfig& config, double loadMs, BenchmarkResult& result)
{
    // A steady load that streams through more memory than the caches hold, as many instances do.
    std::vector<float> data ((size_t) 4 << 20, 1.0f);
    std::atomic<float> sink{0.0f};
    int sweeps = 1;
    auto work = [&]
    {
        float sum = 0.0f;
        for (int k = 0; k < sweeps; ++k)
            for (size_t i = (size_t) k * 16; i < data.size(); i += 64)
                sum += data[i] * 1.0001f;
        sink.store (sum);
    };

    // Sized so that the median block takes loadMs.
    for (int round = 0; round < 6; ++round)
    {
        std::vector<double> times;
        for (int i = 0; i < 31; ++i)
            times.push_back (timed (work, nullptr));
        std::sort (times.begin(), times.end());
        const double median = 1000.0 * times[times.size() / 2];
        sweeps = juce::jmax (1, juce::roundToInt (sweeps * loadMs / juce::jmax (1.0e-3, median)));
    }

    const int numBlocks = juce::jmax (1, (int) (config.seconds * config.rate / config.blockSize));
    std::vector<double> blockTimes;
    blockTimes.reserve ((size_t) numBlocks);
    double cpuSeconds = 0.0;
    {
        AudioThread audio ([&work] (double* cpu) { return timed (work, cpu); }, config, numBlocks,
                           &blockTimes, &cpuSeconds);
        while (!audio.isFinished())
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    summarise (config, blockTimes, cpuSeconds, result);
    return true;
}
} // namespace bench
