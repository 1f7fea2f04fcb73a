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
#include <fftw3.h>
#include <functional>
#include <future>
#include <iostream>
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

struct Case
{
    const char* name;
    std::function<void (Formats&)> run;
};

const Case cases[] = {
    {"host-plans", besideHostPlans},
    {"two-formats",
     [] (Formats& f)
     {
         testhost::Watchdog watchdog ("the VST3 and the LV2 cycled on two threads", limit);
         cycleOnThreads (f, {Format::vst3, Format::lv2}, 12, watchdog, "the VST3 and the LV2 on two threads");
     }},
    {"first-instances",
     [] (Formats& f)
     {
         testhost::Watchdog watchdog ("the first instances of both formats on four threads", limit);
         cycleOnThreads (f, {Format::vst3, Format::lv2, Format::vst3, Format::lv2}, numRates, watchdog,
                         "the first instances of both formats, on four threads at once");
     }},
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
    PluginModule vst3 (vst3Bundle);
    Lv2Library lv2 (lv2Library);
    testhost::check (vst3.isLoaded() && lv2.descriptor != nullptr,
                     "the VST3 and the LV2 load in one process " + vst3.getError());
    if (!vst3.isLoaded() || lv2.descriptor == nullptr)
        return 1;
    Formats formats{vst3, lv2};
    found->run (formats);
    return testhost::reportChecks();
}
} // namespace vst3caller
