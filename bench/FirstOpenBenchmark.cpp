// What the first editor of a process costs the audio thread. K new instances of the built VST3 are
// rendered block after block on a real-time thread, as a host plays them; then the first editor of the
// process opens and stays open, later a second one. Every render call's CPU and wall time and the
// thread's minor page faults per cycle are kept. The target is judged on the cycles of the open itself
// (until the window shows, and 50 ms more): their worst call against the median worst call of steady
// windows as long, a comparison a shared machine's hiccups rarely reach. Stretches of seconds from
// each open, an equal steady one and a machine row (the same thread with a fixed load of the same mean,
// no plug-in) are printed beside it, to show what the machine adds by itself. One measurement per
// process: only a process's first open shows what a first open costs (tools/scripts/editor_bench.sh
// runs the rows; see docs/performance.md).
//
//   lumaris_first_open_bench --vst3 <bundle> [--instances 4] [--block 256] [--seconds 3]
//
// Needs an X display (run it under tests/host/under_xvfb.sh); without one it says so and measures nothing.
#include "DispatchMessages.h"
#include "TemporaryHome.h"
#include "TestHost.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace
{
constexpr double sampleRate = 48000.0;
// The target: the worst render call from the first open on at most this much above the steady worst.
constexpr double targetMs = 0.5;

struct Arguments
{
    juce::String vst3Bundle;
    int numInstances = 4, blockSize = 256;
    double seconds = 3.0;
};

bool parse (int argc, char** argv, Arguments& a)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--vst3")
            a.vst3Bundle = value;
        else if (key == "--instances")
            a.numInstances = value.getIntValue();
        else if (key == "--block")
            a.blockSize = value.getIntValue();
        else if (key == "--seconds")
            a.seconds = value.getDoubleValue();
        else
            return false;
    }
    return argc % 2 == 1 && a.vst3Bundle.isNotEmpty() && a.numInstances >= 1 && a.blockSize >= 16
           && a.blockSize <= 4096 && a.seconds > 0.0;
}

double clockMs (clockid_t clock)
{
    timespec t{};
    clock_gettime (clock, &t);
    return 1000.0 * (double) t.tv_sec + (double) t.tv_nsec * 1.0e-6;
}

long threadMinorFaults()
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/** One cycle of the audio thread: every instance's block once. */
struct Cycle
{
    double worstCallCpuMs = 0.0, worstCallWallMs = 0.0, wallMs = 0.0, cpuMs = 0.0;
    long faults = 0;
};

/** The worst of each figure over a stretch of cycles, the cycles longer than a block and the faults. */
struct Stretch
{
    Cycle worst;
    double meanCpuMs = 0.0;
    int cycles = 0, late = 0;
    long faults = 0;
};

/** A host's audio thread: calls the cycle's work once per block, paced to the wall clock (no catching
    up), with SCHED_FIFO when the system grants it. The work gets the cycle to fill in; the figures are
    kept in memory reserved before the thread starts. */
class AudioThread
{
public:
    using Work = std::function<void (Cycle&)>;

    AudioThread (Work w, int blockSize, int maxCycles)
        : work (std::move (w)), cycleMs (1000.0 * blockSize / sampleRate), cycles ((size_t) maxCycles),
          thread ([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
    }

    int getCyclesRendered() const { return rendered.load(); }
    bool isFinished() const { return finished.load(); }
    /** 1 with SCHED_FIFO, 0 without, -1 before the thread asked. */
    int isRealTime() const { return realTime.load(); }

    Stretch between (int from, int to) const
    {
        Stretch s;
        for (int i = std::max (0, from); i < std::min (to, rendered.load()); ++i)
        {
            const auto& c = cycles[(size_t) i];
            s.worst.worstCallCpuMs = std::max (s.worst.worstCallCpuMs, c.worstCallCpuMs);
            s.worst.worstCallWallMs = std::max (s.worst.worstCallWallMs, c.worstCallWallMs);
            s.worst.wallMs = std::max (s.worst.wallMs, c.wallMs);
            s.worst.faults = std::max (s.worst.faults, c.faults);
            s.meanCpuMs += c.cpuMs;
            s.faults += c.faults;
            s.late += c.wallMs > cycleMs ? 1 : 0;
            ++s.cycles;
        }
        if (s.cycles > 0)
            s.meanCpuMs /= s.cycles;
        return s;
    }

    /** The worst call's CPU time of each window of `length` cycles laid end to end over [from, to). */
    std::vector<double> windowWorsts (int from, int to, int length) const
    {
        std::vector<double> worsts;
        for (int w = from; w + length <= std::min (to, rendered.load()); w += length)
            worsts.push_back (between (w, w + length).worst.worstCallCpuMs);
        return worsts;
    }

private:
    void run()
    {
        pthread_setname_np (pthread_self(), "bench audio");
        sched_param param{};
        param.sched_priority = 70;
        realTime = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0 ? 1 : 0;
        double next = clockMs (CLOCK_MONOTONIC);
        for (size_t c = 0; c < cycles.size() && !stopRequested.load(); ++c)
        {
            auto& cycle = cycles[c];
            const double start = clockMs (CLOCK_MONOTONIC), cpuStart = clockMs (CLOCK_THREAD_CPUTIME_ID);
            const long faults = threadMinorFaults();
            work (cycle);
            cycle.faults = threadMinorFaults() - faults;
            cycle.wallMs = clockMs (CLOCK_MONOTONIC) - start;
            cycle.cpuMs = clockMs (CLOCK_THREAD_CPUTIME_ID) - cpuStart;
            rendered.store ((int) c + 1);
            next = std::max (next + cycleMs, clockMs (CLOCK_MONOTONIC) - cycleMs);
            for (double left; (left = next - clockMs (CLOCK_MONOTONIC)) > 0.0;)
                if (left >= 0.5)
                    std::this_thread::sleep_for (std::chrono::microseconds ((int) (500.0 * left)));
                else
                    std::this_thread::yield();
        }
        finished = true;
    }

    Work work;
    const double cycleMs;
    std::vector<Cycle> cycles;
    std::atomic<int> rendered{0}, realTime{-1};
    std::atomic<bool> stopRequested{false}, finished{false};
    std::thread thread; // last: starts once the rest exists
};

using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

/** Renders every instance's block of noise in turn, each call timed; counts the instances that sounded. */
class Renderer
{
public:
    Renderer (Instances& i, int blockSize) : instances (i), block (blockSize), noise (2, (int) sampleRate)
    {
        juce::Random random (11);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < noise.getNumSamples(); ++n)
                noise.setSample (ch, n, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        for (size_t k = 0; k < instances.size(); ++k)
            buffers.emplace_back (2, block);
        sounded.resize (instances.size(), false);
    }

    void render (Cycle& cycle)
    {
        for (size_t k = 0; k < instances.size(); ++k)
        {
            const int from = (int) ((position + (int) k * 977) % (noise.getNumSamples() - block));
            for (int ch = 0; ch < 2; ++ch)
                buffers[k].copyFrom (ch, 0, noise, ch, from, block);
            const double wall0 = clockMs (CLOCK_MONOTONIC), cpu0 = clockMs (CLOCK_THREAD_CPUTIME_ID);
            instances[k]->processBlock (buffers[k], midi);
            cycle.worstCallCpuMs = std::max (cycle.worstCallCpuMs, clockMs (CLOCK_THREAD_CPUTIME_ID) - cpu0);
            cycle.worstCallWallMs = std::max (cycle.worstCallWallMs, clockMs (CLOCK_MONOTONIC) - wall0);
            if (!sounded[k] && buffers[k].getMagnitude (0, block) > 0.0f)
            {
                sounded[k] = true;
                ++numSounded;
            }
        }
        position = (position + block) % (noise.getNumSamples() - block);
    }

    bool allSounded() const { return numSounded.load() == (int) instances.size(); }

private:
    Instances& instances;
    const int block;
    juce::AudioBuffer<float> noise;
    std::vector<juce::AudioBuffer<float>> buffers;
    std::vector<bool> sounded;
    juce::MidiBuffer midi;
    int position = 0;
    std::atomic<int> numSounded{0};
};

/** Opens the instance's editor in a window of its own, as a host does; true once the plug-in's window
    has its size inside the host's. */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance, int place)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
        return nullptr;
    editor->setTopLeftPosition (40 * place, 40 * place);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor->setVisible (true);
    // Hosts show a placeholder of a few pixels until the plug-in's editor tells its size.
    if (!dispatchMessagesUntil ([&editor] { return editor->getWidth() > 100 && editor->getHeight() > 100; }))
        return nullptr;
    return editor;
}

/** Serves messages until the audio thread has rendered that cycle. */
bool serveUntilCycle (const AudioThread& audio, int cycle)
{
    return dispatchMessagesUntil ([&] { return audio.getCyclesRendered() >= cycle || audio.isFinished(); });
}

/** A steady load of a given CPU time per call on the same kind of thread, no plug-in: the machine's
    own worst call over as many cycles. */
Stretch machineRow (double loadMs, int calls, int numCalls, int blockSize)
{
    std::vector<float> data ((size_t) 1 << 16, 1.0f);
    std::atomic<float> sink{0.0f};
    auto sweep = [&] (int sweeps)
    {
        float sum = 0.0f;
        for (int k = 0; k < sweeps; ++k)
            for (float x : data)
                sum += x * 1.0001f;
        sink.store (sum);
    };
    // Sweeps per call for the load, from the median of a few timed tries.
    std::vector<double> tries;
    for (int i = 0; i < 15; ++i)
    {
        const double cpu0 = clockMs (CLOCK_THREAD_CPUTIME_ID);
        sweep (1);
        tries.push_back (clockMs (CLOCK_THREAD_CPUTIME_ID) - cpu0);
    }
    std::sort (tries.begin(), tries.end());
    const int sweeps = std::max (1, juce::roundToInt (loadMs / std::max (1.0e-4, tries[tries.size() / 2])));
    AudioThread audio (
        [&] (Cycle& cycle)
        {
            for (int i = 0; i < calls; ++i)
            {
                const double wall0 = clockMs (CLOCK_MONOTONIC), cpu0 = clockMs (CLOCK_THREAD_CPUTIME_ID);
                sweep (sweeps);
                cycle.worstCallCpuMs =
                    std::max (cycle.worstCallCpuMs, clockMs (CLOCK_THREAD_CPUTIME_ID) - cpu0);
                cycle.worstCallWallMs = std::max (cycle.worstCallWallMs, clockMs (CLOCK_MONOTONIC) - wall0);
            }
        },
        blockSize, numCalls);
    while (!audio.isFinished())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return audio.between (0, numCalls);
}

void printRow (const char* what, const Stretch& s)
{
    std::printf ("%-36s %8.3f %9.3f %10.3f %6d %5d %7ld %6ld\n", what, s.worst.worstCallCpuMs,
                 s.worst.worstCallWallMs, s.worst.wallMs, s.cycles, s.late, s.faults, s.worst.faults);
}

int run (const Arguments& a)
{
    // A host's own windows are up before it plays: its JUCE has met the display already.
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::printf ("first-open rows skipped: no X display (run under tests/host/under_xvfb.sh)\n");
        return 0;
    }

    testhost::Host host;
    testhost::Options options;
    options.vst3Bundle = a.vst3Bundle;
    const auto found = host.find ("VST3", options);
    if (found.isEmpty())
    {
        std::fprintf (stderr, "no VST3 plug-in in %s\n", a.vst3Bundle.toRawUTF8());
        return 1;
    }
    Instances instances;
    for (int i = 0; i < a.numInstances; ++i)
    {
        auto instance = host.create (*found[0], sampleRate, a.blockSize);
        if (instance == nullptr)
            return 1;
        instance->prepareToPlay (sampleRate, a.blockSize);
        instances.push_back (std::move (instance));
    }

    const double cycleMs = 1000.0 * a.blockSize / sampleRate;
    const int window = juce::roundToInt (1000.0 * a.seconds / cycleMs);
    Renderer renderer (instances, a.blockSize);
    // Room for the warm-up (the frames arrive on the plug-in's timers) and the four stretches.
    AudioThread audio ([&renderer] (Cycle& c) { renderer.render (c); }, a.blockSize,
                       juce::roundToInt (30000.0 / cycleMs) + 5 * window);
    if (!dispatchMessagesUntil ([&] { return renderer.allSounded(); }, 20000))
    {
        std::fprintf (stderr, "not every instance sounded\n");
        return 1;
    }
    // A second for the fades in, then the steady stretch.
    const int steadyStart = audio.getCyclesRendered() + juce::roundToInt (1000.0 / cycleMs);
    serveUntilCycle (audio, steadyStart + window);

    // The stretch begins with the open and is as long as the steady one; the editor stays open meanwhile.
    const int firstStart = audio.getCyclesRendered();
    const double openStart = clockMs (CLOCK_MONOTONIC);
    auto editor = openEditor (*instances[0], 0);
    const double firstOpenMs = clockMs (CLOCK_MONOTONIC) - openStart;
    // The open itself and the blocks right after it, where its work would land: at least 50 ms.
    const int openCycles =
        std::max (audio.getCyclesRendered() - firstStart, 0) + juce::roundToInt (50.0 / cycleMs);
    if (editor == nullptr)
    {
        std::fprintf (stderr, "the editor did not open\n");
        return 1;
    }
    serveUntilCycle (audio, firstStart + window);
    dispatchUntilIdle();
    editor = nullptr;

    const int secondStart = audio.getCyclesRendered() + juce::roundToInt (500.0 / cycleMs);
    serveUntilCycle (audio, secondStart);
    editor = openEditor (*instances.back(), 1);
    if (editor == nullptr)
        return 1;
    serveUntilCycle (audio, secondStart + window);
    dispatchUntilIdle();
    editor = nullptr;
    dispatchUntilIdle();
    audio.stop();

    const auto steady = audio.between (steadyStart, steadyStart + window);
    const auto first = audio.between (firstStart, firstStart + window);
    const auto second = audio.between (secondStart, secondStart + window);
    auto steadyWorsts = audio.windowWorsts (steadyStart, steadyStart + window, openCycles);
    std::sort (steadyWorsts.begin(), steadyWorsts.end());
    const double steadyWindowMedian = steadyWorsts.empty() ? 0.0 : steadyWorsts[steadyWorsts.size() / 2];
    const auto opening = audio.between (firstStart, firstStart + openCycles);
    const auto machine = machineRow (steady.meanCpuMs / a.numInstances, a.numInstances, window, a.blockSize);

    std::printf (
        "\nThe first editor of the process: %d new instances (VST3), 48 kHz, blocks of %d (%.2f ms), "
        "%s\n",
        a.numInstances, a.blockSize, cycleMs,
        audio.isRealTime() == 1 ? "SCHED_FIFO audio thread"
                                : "audio thread WITHOUT real-time scheduling (not permitted)");
    std::printf ("%-36s %8s %9s %10s %6s %5s %7s %6s\n", "", "call cpu", "call wall", "cycle wall", "cycles",
                 "late", "faults", "/cycle");
    printRow ("steady, no editor", steady);
    printRow ("from the first open (editor open)", first);
    printRow ("from a second open (editor open)", second);
    printRow ("machine: steady load, no plug-in", machine);
    std::printf ("Stretches of %.1f s each. call cpu / call wall: the worst render call's thread CPU / wall "
                 "time, ms;\ncycle wall: the worst cycle of all instances, ms; late: cycles longer than a "
                 "block; faults: the\naudio thread's minor page faults in the stretch, and the most in one "
                 "cycle. The first open took %.0f ms.\n",
                 a.seconds, firstOpenMs);

    // Judged on the open's own cycles against steady windows of the same length: a shared machine's
    // hiccups (the machine row) reach every stretch of seconds, far fewer so short a window.
    const double over = opening.worst.worstCallCpuMs - steadyWindowMedian;
    std::printf ("The open and the 50 ms after it: %d cycles, worst call %.3f ms CPU time, %ld page faults; "
                 "steady windows\nof that length: worst call %.3f ms median, %.3f ms at most (%d windows).\n",
                 openCycles, opening.worst.worstCallCpuMs, opening.faults, steadyWindowMedian,
                 steadyWorsts.empty() ? 0.0 : steadyWorsts.back(), (int) steadyWorsts.size());
    std::printf ("target %-58s %s (%+.3f ms over the steady windows' median worst; %ld page faults from the "
                 "open on\nagainst %ld steady)\n",
                 "worst render call opening the first editor <= steady + 0.5 ms",
                 over <= targetMs ? "met   " : "MISSED", over, first.faults, steady.faults);
    // One line for tools/scripts/editor_bench.sh to gather.
    std::printf ("first-open-row instances=%d block=%d fifo=%d steady=%.3f first=%.3f second=%.3f "
                 "machine=%.3f steadyfaults=%ld firstfaults=%ld secondfaults=%ld firstlate=%d steadylate=%d "
                 "opening=%.3f steadywindow=%.3f\n",
                 a.numInstances, a.blockSize, audio.isRealTime(), steady.worst.worstCallCpuMs,
                 first.worst.worstCallCpuMs, second.worst.worstCallCpuMs,
                 machine.worst.worstCallCpuMs - machine.meanCpuMs / a.numInstances, steady.faults,
                 first.faults, second.faults, first.late, steady.late, opening.worst.worstCallCpuMs,
                 steadyWindowMedian);

    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    dispatchMessagesPostedSoFar();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Arguments a;
    if (!parse (argc, argv, a))
    {
        std::fprintf (stderr, "usage: lumaris_first_open_bench --vst3 <bundle> [--instances 4] [--block 256] "
                              "[--seconds 3]\n");
        return 2;
    }
    // The instances keep their settings under the home folder: never the user's.
    const TemporaryHome home;
    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = run (a);
    }
    return result;
}
