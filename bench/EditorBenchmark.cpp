// What the editor costs: 64 instances of the plug-in's library in one process, the worst scene, one
// audio thread rendering all of them in real time, and one editor open at 1600 x 1000 on an X display
// showing the 16 instances of its group. Prints the rows and the targets; see docs/performance.md.
//
//   lumaris_editor_bench [--instances 64] [--shown 16] [--size 1600x1000] [--seconds 5] [--out editor.png]
//
// Needs an X display (run it under tests/host/under_xvfb.sh); without one it says so and measures nothing.
#include "BenchScene.h"
#include "DispatchMessages.h"
#include "TemporaryHome.h"

#include "framework/AsyncParameterListener.h"
#include "framework/PluginInstance.h"
#include "processor/ZolAudioProcessor.h"
#include "parameters/ZolPluginParameters.h"
#include "scene/SoundSourceArray.h"
#include "ui/ZolUserInterface.h"
#include "ui/stage/SoundSourceComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <tuple>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr double blockMs = 1000.0 * blockSize / sampleRate;
// A mouse reports at 125 Hz; the drag writes the source's position as often.
constexpr double mouseEventSeconds = 0.008;
// The drag circles the source's start point: radius in pixels, one turn a second.
constexpr float dragRadius = 40.0f;

struct Arguments
{
    int numInstances = 64, numShown = 16, width = 1600, height = 1000;
    double seconds = 5.0;
    juce::File out;
};

bool parse (int argc, char** argv, Arguments& a)
{
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--instances")
            a.numInstances = value.getIntValue();
        else if (key == "--shown")
            a.numShown = value.getIntValue();
        else if (key == "--seconds")
            a.seconds = value.getDoubleValue();
        else if (key == "--size")
        {
            a.width = value.upToFirstOccurrenceOf ("x", false, false).getIntValue();
            a.height = value.fromFirstOccurrenceOf ("x", false, false).getIntValue();
        }
        else if (key == "--out")
            a.out = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else
            return false;
    }
    return argc % 2 == 1 && a.numInstances >= 1 && a.numShown >= 1 && a.numShown <= a.numInstances
           && a.seconds > 0.0 && a.width > 0 && a.height > 0;
}

double wallSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

double residentMB()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Block statistics of a stretch of audio: late blocks, the 99.9th percentile and the worst, ms. */
struct BlockStats
{
    int blocks = 0, late = 0;
    double percentileMs = 0.0, worstMs = 0.0, meanMs = 0.0;
    /** The audio thread's own CPU time per block, mean: what the rendering cost, without the time a busy
        machine gave to other threads. */
    double cpuMeanMs = 0.0;
};

BlockStats statsOf (std::vector<double> ms, const std::vector<double>& cpuMs = {})
{
    BlockStats s;
    s.blocks = (int) ms.size();
    if (ms.empty())
        return s;
    for (double t : cpuMs)
        s.cpuMeanMs += t / (double) cpuMs.size();
    std::sort (ms.begin(), ms.end());
    s.late = (int) std::count_if (ms.begin(), ms.end(), [] (double t) { return t > blockMs; });
    s.percentileMs =
        ms[(size_t) std::min ((double) ms.size() - 1.0, std::ceil (0.999 * (double) ms.size()) - 1.0)];
    s.worstMs = ms.back();
    for (double t : ms)
        s.meanMs += t / (double) ms.size();
    return s;
}

/** A host's audio thread: renders one block of work after another, paced to the wall clock, with
    real-time scheduling when the system grants it; every block's wall time is kept, so that the message
    thread can ask for the stretch between two of its moments. */
class AudioThread
{
public:
    explicit AudioThread (std::function<void()> renderBlock, double seconds)
        : times ((size_t) (seconds * sampleRate / blockSize) + 1), cpuTimes (times.size()),
          thread (
              [this, renderBlock]
              {
                  pthread_setname_np (pthread_self(), "bench audio");
                  sched_param param{};
                  param.sched_priority = 70;
                  pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
                  const double blockSeconds = blockSize / sampleRate;
                  double next = wallSeconds();
                  for (size_t b = 0; b < times.size() && !stopRequested.load(); ++b)
                  {
                      const double start = wallSeconds(), cpuStart = threadCpuSeconds();
                      renderBlock();
                      times[b] = 1000.0 * (wallSeconds() - start);
                      cpuTimes[b] = 1000.0 * (threadCpuSeconds() - cpuStart);
                      rendered.store ((int) b + 1);
                      next = std::max (next + blockSeconds, wallSeconds() - blockSeconds); // no catching up
                      for (double left; (left = next - wallSeconds()) > 0.0;)
                          if (left >= 0.0005)
                              std::this_thread::sleep_for (std::chrono::microseconds ((int) (0.5e6 * left)));
                          else
                              std::this_thread::yield();
                  }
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

    int getBlocksRendered() const { return rendered.load(); }

    BlockStats statsBetween (int fromBlock, int toBlock) const
    {
        const int to = std::max (fromBlock, toBlock);
        return statsOf ({times.begin() + fromBlock, times.begin() + to},
                        {cpuTimes.begin() + fromBlock, cpuTimes.begin() + to});
    }

private:
    std::vector<double> times, cpuTimes;
    std::atomic<int> rendered{0};
    std::atomic<bool> stopRequested{false};
    std::thread thread; // last: starts once the rest exists
};

using Processors = std::vector<std::unique_ptr<ZolAudioProcessor>>;

/** Renders every instance's block of noise, each from its own stretch; counts the instances that sounded. */
class Renderer
{
public:
    explicit Renderer (Processors& p) : processors (p), noise (2, (int) sampleRate)
    {
        juce::Random random (11);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.25f * (random.nextFloat() * 2.0f - 1.0f));
        for (size_t k = 0; k < processors.size(); ++k)
            buffers.emplace_back (2, blockSize);
        sounded.resize (processors.size(), false);
    }

    void renderBlock()
    {
        for (size_t k = 0; k < processors.size(); ++k)
        {
            const int start = (int) ((position + (int) k * 977) % (noise.getNumSamples() - blockSize));
            for (int ch = 0; ch < 2; ++ch)
                buffers[k].copyFrom (ch, 0, noise, ch, start, blockSize);
            processors[k]->processBlock (buffers[k], midi);
            if (!sounded[k] && buffers[k].getMagnitude (0, blockSize) > 0.0f)
            {
                sounded[k] = true;
                ++numSounded;
            }
        }
        position = (position + blockSize) % (noise.getNumSamples() - blockSize);
    }

    std::atomic<int> numSounded{0};

private:
    Processors& processors;
    juce::AudioBuffer<float> noise;
    std::vector<juce::AudioBuffer<float>> buffers;
    std::vector<bool> sounded;
    juce::MidiBuffer midi;
    int position = 0;
};

/** Puts the worst scene into the instance through its saved state, as a host restoring a project does. */
bool setWorstScene (ZolAudioProcessor& processor, int group, float x, float y)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    testhost::Block instanceBlock, groupBlock;
    juce::MemoryBlock rest;
    if (!testhost::splitChunk (chunk, instanceBlock, groupBlock, rest))
        return false;
    auto scene = testhost::BenchScene::worst();
    scene.group = group;
    scene.x = x;
    scene.y = y;
    scene.apply (instanceBlock, groupBlock);
    const auto changed = testhost::joinChunk (instanceBlock, groupBlock, rest);
    processor.setStateInformation (changed.getData(), (int) changed.getSize());
    return true;
}

SoundSourceArray sourcesOf (const PluginParameters& instanceSet)
{
    SoundSourceArray sources;
    sources.loadFromVar (instanceSet.getValue<juce::var> (ZOL::SoundSource::Setup));
    return sources;
}

/** Lies over the whole editor, lets the mouse through and draws nothing: it is painted last in every
    repaint of the window, so its count is the number of frames the window drew. */
class PaintProbe : public juce::Component
{
public:
    PaintProbe()
    {
        setInterceptsMouseClicks (false, false);
        setAlwaysOnTop (true);
    }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        const auto area = g.getClipBounds();
        pixels.push_back ((double) area.getWidth() * area.getHeight());
    }
    int paints = 0;
    /** The area each frame drew, in pixels (the bounds of what it drew). */
    std::vector<double> pixels;
};

/** Times of the frames the window drew: wall time (what the user waits for) and the message thread's
    CPU time (the same without the time a busy machine gave to others). */
struct Repaints
{
    std::vector<double> wallMs, cpuMs;

    /** Runs f and keeps its times when the window drew in it; returns whether it did. */
    template <typename Function>
    bool time (const PaintProbe& probe, Function&& f)
    {
        const int before = probe.paints;
        const double wall0 = wallSeconds(), cpu0 = threadCpuSeconds();
        f();
        if (probe.paints == before)
            return false;
        wallMs.push_back (1000.0 * (wallSeconds() - wall0));
        cpuMs.push_back (1000.0 * (threadCpuSeconds() - cpu0));
        return true;
    }
};

/** Dispatches what is pending without waiting, timing each message in which the window drew; returns
    whether any message was pending. */
bool dispatchPending (const PaintProbe& probe, Repaints& repaints)
{
    bool any = false;
    for (int i = 0; i < 1000; ++i)
    {
        bool dispatched = false;
        repaints.time (probe, [&] { dispatched = juce::dispatchNextMessageOnSystemQueue (true); });
        if (!dispatched)
            break;
        any = true;
    }
    return any;
}

/** Serves messages for a while as a host's message thread does; returns the thread's CPU seconds. */
double serveMessages (double seconds, const std::function<void()>& eachStep = {})
{
    const double cpu0 = threadCpuSeconds(), end = wallSeconds() + seconds;
    while (wallSeconds() < end)
    {
        if (eachStep)
            eachStep();
        dispatchSomeMessages();
    }
    return threadCpuSeconds() - cpu0;
}

struct OpenEditor
{
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    PaintProbe probe;
    double openMs = 0.0, builtMB = 0.0;

    ~OpenEditor() { close(); }

    void close()
    {
        if (editor == nullptr)
            return;
        editor->removeChildComponent (&probe);
        dispatchMessagesPostedSoFar();
        editor = nullptr;
    }
};

/** Opens the instance's editor in a window of its own, as a host does, and waits until the window has
    drawn once: the time that takes is what the user waits for. */
bool open (ZolAudioProcessor& processor, OpenEditor& e, const Arguments& a)
{
    const double start = wallSeconds();
    e.editor.reset (processor.createEditorIfNeeded());
    if (e.editor == nullptr)
        return false;
    e.editor->setSize (a.width, a.height);
    e.builtMB = residentMB();
    e.editor->addAndMakeVisible (e.probe);
    e.probe.setBounds (e.editor->getLocalBounds());
    e.probe.paints = 0;
    e.editor->setTopLeftPosition (0, 0);
    // Out of the window manager's hands, which would size the window itself.
    e.editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    e.editor->setVisible (true);
    const bool drawn = dispatchMessagesUntil ([&e] { return e.probe.paints > 0; });
    e.openMs = 1000.0 * (wallSeconds() - start);
    return drawn;
}

/** The first source of the shown group whose circle the stage shows whole. */
SoundSourceComponent* findDraggableSource (juce::Component& editor)
{
    auto& viewport = dynamic_cast<ZolUserInterface&> (editor).getStagePanel().getViewport();
    std::function<SoundSourceComponent*(juce::Component&)> search =
        [&] (juce::Component& c) -> SoundSourceComponent*
    {
        if (auto* source = dynamic_cast<SoundSourceComponent*> (&c))
        {
            auto& circle = source->getPositionControl();
            const auto area =
                viewport.getLocalArea (&circle, circle.getLocalBounds()).expanded ((int) dragRadius + 8);
            if (circle.isShowing() && viewport.getLocalBounds().contains (area))
                return source;
        }
        for (auto* child : c.getChildren())
            if (auto* found = search (*child))
                return found;
        return nullptr;
    };
    return search (editor);
}

/** Presses the mouse on the source's circle and moves it around a circle: what a user's drag sends the
    window, through JUCE's own mouse handling of the window. */
class Drag
{
public:
    Drag (juce::Component& e, SoundSourceComponent& source) : editor (e)
    {
        auto& circle = source.getPositionControl();
        start = editor.getLocalPoint (&circle, circle.getLocalBounds().getCentre()).toFloat();
        send (start, {});
        send (start, juce::ModifierKeys::leftButtonModifier);
    }

    ~Drag() { send (lastPosition, {}); }

    /** Moves to the drag's point at that time, seconds from its start. */
    void moveTo (double t)
    {
        const auto angle = (float) (juce::MathConstants<double>::twoPi * t);
        send (
            start
                + juce::Point<float> (dragRadius * std::sin (angle), dragRadius * (1.0f - std::cos (angle))),
            juce::ModifierKeys::leftButtonModifier);
    }

private:
    void send (juce::Point<float> position, int buttons)
    {
        lastPosition = position;
        const auto modifiers = juce::ModifierKeys().withFlags (buttons);
        juce::ModifierKeys::currentModifiers = modifiers;
        if (auto* peer = editor.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                                    juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
    }

    juce::Component& editor;
    juce::Point<float> start, lastPosition;
};

/** The machine's own late blocks: a steady load of loadMs per block on the same kind of thread, no
    plug-in; streams through more memory than the caches hold, as many instances do. */
BlockStats steadyLoad (double loadMs, double seconds)
{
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
    for (int round = 0; round < 6; ++round)
    {
        std::vector<double> ms;
        for (int i = 0; i < 31; ++i)
        {
            const double start = wallSeconds();
            work();
            ms.push_back (1000.0 * (wallSeconds() - start));
        }
        std::sort (ms.begin(), ms.end());
        sweeps = std::max (1, juce::roundToInt (sweeps * loadMs / std::max (1.0e-3, ms[ms.size() / 2])));
    }
    AudioThread audio (work, seconds);
    const int numBlocks = (int) (seconds * sampleRate / blockSize);
    while (audio.getBlocksRendered() < numBlocks)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    audio.stop();
    return audio.statsBetween (0, numBlocks);
}

/** Moves the instance's source around a circle by parameter writes at the mouse's rate, as a host's
    automation or another editor would, then puts it back; returns the message thread's CPU seconds. */
double moveByParameters (PluginParameters& set, const SoundSourceArray& startSources, double seconds)
{
    const double start = wallSeconds();
    double nextEvent = start;
    const double cpu =
        serveMessages (seconds,
                       [&]
                       {
                           if (wallSeconds() < nextEvent)
                               return;
                           nextEvent += mouseEventSeconds;
                           auto sources = startSources;
                           const double angle = juce::MathConstants<double>::twoPi * (wallSeconds() - start);
                           sources.position.x += (float) (0.8 * std::sin (angle));
                           sources.position.y += (float) (0.8 * (1.0 - std::cos (angle)));
                           set.setValue (ZOL::SoundSource::Setup, sources.toVar(), juce::sendNotification);
                       });
    set.setValue (ZOL::SoundSource::Setup, startSources.toVar(), juce::sendNotification);
    serveMessages (0.5);
    return cpu;
}

/** Drags the source on the open editor's stage at 125 mouse events a second, the display's frame timer
    repainting; keeps the repaints' times; returns the message thread's CPU seconds. */
double dragOnStage (OpenEditor& editor, SoundSourceComponent& source, double seconds, Repaints& repaints)
{
    const double cpu0 = threadCpuSeconds();
    Drag drag (*editor.editor, source);
    const double start = wallSeconds();
    double nextEvent = start;
    while (wallSeconds() - start < seconds)
    {
        if (wallSeconds() >= nextEvent)
        {
            drag.moveTo (wallSeconds() - start);
            nextEvent += mouseEventSeconds;
        }
        if (!dispatchPending (editor.probe, repaints))
            juce::Thread::sleep (1);
    }
    return threadCpuSeconds() - cpu0;
}

/** The audio thread's CPU time per block (mean, ms) and the message thread's share of a core (%), one
    value per round, for the four states measured in turn. */
struct AudioCost
{
    std::vector<double> audio[4], message[4];
    enum
    {
        closedIdle,
        closedMoved,
        openIdle,
        openDragged
    };
};

struct Figures
{
    double idleWithoutPercent = 0.0, idleWithPercent = 0.0;
    double firstOpenMs = 0.0, reopenMs = 0.0, editorMB = 0.0, builtMB = 0.0;
    Repaints paced, free;
    double pacedFps = 0.0, freeFps = 0.0;
    std::vector<double> dragPixels;
    bool sourceMoved = false;
    BlockStats audioWithout, audioWith, machine;
    AudioCost cost;
    int silent = 0;
};

constexpr int costRounds = 3;

void printCost (const AudioCost& c);

void printFigures (const Figures& f, const Arguments& a)
{
    auto percentile = [] (std::vector<double> v, double p)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v[(size_t) std::min ((double) v.size() - 1.0, std::ceil (p * (double) v.size()) - 1.0)];
    };
    auto blocks = [] (const BlockStats& s)
    {
        return juce::String (s.late) + " of " + juce::String (s.blocks) + " blocks late, p99.9 "
               + juce::String (s.percentileMs, 2) + " ms, worst " + juce::String (s.worstMs, 2) + " ms of "
               + juce::String (blockMs, 2);
    };
    std::printf (
        "\nThe editor: %d instances (worst scene, 48 kHz, %d samples), %d in the shown group, %d x %d\n",
        a.numInstances, blockSize, a.numShown, a.width, a.height);
    std::printf ("%-44s %s\n", "message thread, idle, no editor",
                 (juce::String (f.idleWithoutPercent, 2) + " % of a core").toRawUTF8());
    std::printf ("%-44s %s\n", "message thread, idle, editor open",
                 (juce::String (f.idleWithPercent, 2) + " % of a core").toRawUTF8());
    std::printf (
        "%-44s %s\n", "opening the editor (first / worst of 5 more)",
        (juce::String (f.firstOpenMs, 1) + " / " + juce::String (f.reopenMs, 1) + " ms").toRawUTF8());
    std::printf ("%-44s %s\n", "resident memory the open editor added",
                 (juce::String (f.editorMB, 1) + " MB (" + juce::String (f.builtMB, 1)
                  + " of them before its window drew)")
                     .toRawUTF8());
    auto times = [&] (const std::vector<double>& ms)
    {
        return juce::String (percentile (ms, 0.5), 2) + " / " + juce::String (percentile (ms, 0.99), 2)
               + " / " + juce::String (percentile (ms, 1.0), 2);
    };
    for (const auto& [what, fps, r] : {std::tuple{"drag, 125 mouse events/s", f.pacedFps, &f.paced},
                                       std::tuple{"drag, a frame after every event", f.freeFps, &f.free}})
    {
        std::printf ("%-44s %.1f frames/s, %d frames\n", what, fps, (int) r->wallMs.size());
        std::printf ("%-44s %s ms\n", "  repaint wall time median / p99 / worst",
                     times (r->wallMs).toRawUTF8());
        std::printf ("%-44s %s ms\n", "  repaint CPU time median / p99 / worst",
                     times (r->cpuMs).toRawUTF8());
    }
    std::printf ("%-44s %s\n", "area a drag's frame drew (median / largest)",
                 (juce::String (percentile (f.dragPixels, 0.5) / 1000.0, 0) + " / "
                  + juce::String (percentile (f.dragPixels, 1.0) / 1000.0, 0) + " thousand pixels")
                     .toRawUTF8());
    std::printf ("%-44s %s\n", "audio, no editor, the source moved", blocks (f.audioWithout).toRawUTF8());
    std::printf ("%-44s %s\n", "audio, editor open, the source dragged", blocks (f.audioWith).toRawUTF8());
    std::printf ("%-44s %s\n", "machine: steady load of the same mean", blocks (f.machine).toRawUTF8());
    printCost (f.cost);
    std::printf (
        "Idle: CPU time of the message thread over wall time while audio plays. Repaint: each message\n"
        "in which the window drew, and the window's repaint call after every event; software rendering.\n"
        "The wall time of a repaint or an audio block is judged only when the machine's own steady load\n"
        "had no late block.\n\n");

    auto verdict = [] (const char* what, bool measured, bool met, const juce::String& figures)
    {
        std::printf ("target %-58s %s %s\n", what,
                     !measured ? "not judged  "
                     : met     ? "met   "
                               : "MISSED",
                     figures.toRawUTF8());
    };
    const double added = f.idleWithPercent - f.idleWithoutPercent;
    const double worstRepaint = std::max (percentile (f.paced.wallMs, 1.0), percentile (f.free.wallMs, 1.0));
    const double worstRepaintCpu = std::max (percentile (f.paced.cpuMs, 1.0), percentile (f.free.cpuMs, 1.0));
    verdict ("every instance sounding, the dragged source moved", true, f.silent == 0 && f.sourceMoved,
             "(" + juce::String (f.silent) + " silent, " + (f.sourceMoved ? "moved" : "did not move") + ")");
    verdict ("open editor idle adds <= 2 % of a core", true, added <= 2.0,
             "(+" + juce::String (added, 2) + " %)");
    // Wall time counts what a busy machine gives to others: judged as the audio is, only when the
    // machine's own steady load was on time; the CPU time always.
    verdict ("every repaint during a drag under 8 ms", !f.free.wallMs.empty(),
             worstRepaintCpu < 8.0 && (worstRepaint < 8.0 || f.machine.late > 0),
             "(worst CPU time " + juce::String (worstRepaintCpu, 2) + " ms, wall time "
                 + juce::String (worstRepaint, 2) + " ms"
                 + (f.machine.late > 0 ? " on a machine late by itself" : "") + ")");
    verdict ("drags above 60 frames per second", f.freeFps > 0.0, f.pacedFps >= 60.0 || f.freeFps > 60.0,
             "(" + juce::String (f.pacedFps, 1) + " paced by the display, " + juce::String (f.freeFps, 1)
                 + " a frame after every event)");
    verdict ("opening the editor under 250 ms, first open included", true,
             std::max (f.firstOpenMs, f.reopenMs) < 250.0,
             "(" + juce::String (f.firstOpenMs, 1) + " ms first, " + juce::String (f.reopenMs, 1)
                 + " ms after)");
    verdict ("the open editor adds <= 40 MB", true, f.editorMB <= 40.0,
             "(" + juce::String (f.editorMB, 1) + " MB)");
    // The audio thread's CPU time per block with the editor open over that with it closed, in the same
    // round (the rounds interleave the states, so a machine's load that drifts falls on both).
    const auto& c = f.cost;
    auto ratioOf = [&c] (int open, int closed)
    {
        std::vector<double> ratios;
        for (size_t r = 0; r < c.audio[open].size() && r < c.audio[closed].size(); ++r)
            if (c.audio[closed][r] > 0.0)
                ratios.push_back (c.audio[open][r] / c.audio[closed][r]);
        return ratios;
    };
    auto rounds = [&percentile] (const std::vector<double>& v)
    {
        juce::StringArray each;
        for (double x : v)
            each.add (juce::String (x, 3));
        return juce::String (percentile (v, 0.5), 3) + "; rounds " + each.joinIntoString (", ");
    };
    const auto idleRatios = ratioOf (AudioCost::openIdle, AudioCost::closedIdle);
    const auto dragRatios = ratioOf (AudioCost::openDragged, AudioCost::closedMoved);
    verdict ("audio thread per block, editor open idle <= 1.05 x closed", !idleRatios.empty(),
             percentile (idleRatios, 0.5) <= 1.05, "(median " + rounds (idleRatios) + ")");
    verdict ("audio thread per block, dragging <= 1.15 x closed, moved", !dragRatios.empty(),
             percentile (dragRatios, 0.5) <= 1.15, "(median " + rounds (dragRatios) + ")");
}

void printCost (const AudioCost& c)
{
    auto median = [] (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    };
    const char* names[] = {"editor closed, idle", "editor closed, source moved by parameters",
                           "editor open, idle", "editor open, source dragged on the stage"};
    const int closedOf[] = {AudioCost::closedIdle, AudioCost::closedMoved, AudioCost::closedIdle,
                            AudioCost::closedMoved};
    std::printf ("\nAudio thread's CPU time per block of all instances, %d rounds interleaved (median):\n",
                 (int) c.audio[0].size());
    std::printf ("%-44s %10s %10s %16s\n", "", "audio ms", "x closed", "message thread");
    for (int i = 0; i < 4; ++i)
    {
        std::vector<double> ratios;
        for (size_t r = 0; r < c.audio[i].size() && r < c.audio[closedOf[i]].size(); ++r)
            if (c.audio[closedOf[i]][r] > 0.0)
                ratios.push_back (c.audio[i][r] / c.audio[closedOf[i]][r]);
        std::printf ("%-44s %10.3f %10.3f %14.2f %%\n", names[i], median (c.audio[i]), median (ratios),
                     median (c.message[i]));
    }
    std::printf (
        "x closed: over the closed row of the same round (idle with idle, the drag with the\n"
        "source moved as often by parameter writes); message thread: its CPU time over wall time.\n");
}

int run (const Arguments& a)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        std::cout << "editor rows skipped: no X display (run under tests/host/under_xvfb.sh)\n";
        return 0;
    }

    std::cout << "setting up " << a.numInstances << " instances ..." << std::endl;
    Processors processors;
    const int columns = 4;
    for (int i = 0; i < a.numInstances; ++i)
    {
        processors.emplace_back (ZolAudioProcessor::createInstance (&ZolUserInterface::create));
        // The shown group's instances stand in rows across the stage; the others fill groups 2 to 8.
        const bool shown = i < a.numShown;
        const int group = shown ? 1 : 2 + (i - a.numShown) % (ZOL::PluginInstance::numGroups - 1);
        const int place = shown ? i : (i - a.numShown) / (ZOL::PluginInstance::numGroups - 1);
        const float x = -4.5f + 3.0f * (float) (place % columns),
                    y = 2.0f + 2.0f * (float) ((place / columns) % 4);
        if (!setWorstScene (*processors.back(), group, x, y))
        {
            std::cerr << "the instance's state has no scene to set\n";
            return 1;
        }
        processors.back()->prepareToPlay (sampleRate, blockSize);
    }
    AsyncParameterListener::handlePendingChangesNow();

    Figures f;
    Renderer renderer (processors);
    // Long enough for every phase; the audio runs from the warm-up to the last measurement.
    AudioThread audio ([&renderer] { renderer.renderBlock(); },
                       60.0 + 12.0 * a.seconds + costRounds * (4.0 * a.seconds + 6.0));
    dispatchMessagesUntil ([&] { return renderer.numSounded.load() == a.numInstances; }, 10000);
    serveMessages (0.5);
    f.silent = a.numInstances - renderer.numSounded.load();

    std::cout << "idle without an editor ..." << std::endl;
    int from = audio.getBlocksRendered();
    f.idleWithoutPercent = 100.0 * serveMessages (a.seconds) / a.seconds;

    // The baseline for the audio: the same source moved as often as the drag will, without an editor.
    std::cout << "moving a source without an editor ..." << std::endl;
    auto& movedSet = processors[0]->getInstanceParameters();
    const auto startSources = sourcesOf (movedSet);
    {
        from = audio.getBlocksRendered();
        moveByParameters (movedSet, startSources, a.seconds);
        f.audioWithout = audio.statsBetween (from, audio.getBlocksRendered());
    }

    std::cout << "opening the editor ..." << std::endl;
    const double beforeEditor = residentMB();
    OpenEditor editor;
    if (!open (*processors[0], editor, a))
    {
        std::cerr << "the editor did not open and draw\n";
        return 1;
    }
    f.firstOpenMs = editor.openMs;
    serveMessages (1.0);
    f.editorMB = residentMB() - beforeEditor;
    f.builtMB = editor.builtMB - beforeEditor;

    std::cout << "idle with the editor open ..." << std::endl;
    f.idleWithPercent = 100.0 * serveMessages (a.seconds) / a.seconds;

    if (a.out != juce::File())
    {
        const auto image = editor.editor->createComponentSnapshot (editor.editor->getLocalBounds());
        a.out.deleteFile();
        juce::FileOutputStream stream (a.out);
        juce::PNGImageFormat().writeImageToStream (image, stream);
    }

    auto* source = findDraggableSource (*editor.editor);
    if (source == nullptr)
    {
        std::cerr << "the stage shows no source whole enough to drag\n";
        return 1;
    }
    auto& draggedSet = source->getInstance()->getParameters();
    const auto beforeDrag = sourcesOf (draggedSet).position;

    std::cout << "dragging a source at 125 mouse events a second ..." << std::endl;
    {
        const double start = wallSeconds();
        const int paints0 = editor.probe.paints;
        const auto pixels0 = editor.probe.pixels.size();
        from = audio.getBlocksRendered();
        dragOnStage (editor, *source, a.seconds, f.paced);
        f.audioWith = audio.statsBetween (from, audio.getBlocksRendered());
        f.pacedFps = (editor.probe.paints - paints0) / (wallSeconds() - start);
        f.dragPixels.assign (editor.probe.pixels.begin() + (long) pixels0, editor.probe.pixels.end());
        f.sourceMoved = sourcesOf (draggedSet).position != beforeDrag;
    }

    std::cout << "dragging a source, a frame after every event ..." << std::endl;
    {
        Drag drag (*editor.editor, *source);
        auto* peer = editor.editor->getPeer();
        const double start = wallSeconds();
        const int paints0 = editor.probe.paints;
        while (wallSeconds() - start < std::min (2.0, a.seconds))
        {
            drag.moveTo (wallSeconds() - start);
            AsyncParameterListener::handlePendingChangesNow();
            dispatchPending (editor.probe, f.free);
            f.free.time (editor.probe, [peer] { peer->performAnyPendingRepaintsNow(); });
        }
        f.freeFps = (editor.probe.paints - paints0) / (wallSeconds() - start);
    }
    serveMessages (0.5);

    std::cout << "closing and opening the editor ..." << std::endl;
    for (int i = 0; i < 5; ++i)
    {
        editor.close();
        serveMessages (0.2);
        if (!open (*processors[0], editor, a))
            return 1;
        f.reopenMs = std::max (f.reopenMs, editor.openMs);
    }
    editor.close();
    serveMessages (0.5);

    // The editor's cost on the audio thread: closed, idle and moved by parameter writes; open, idle and
    // dragged; in turn in every round (odd rounds backwards), each against the closed row of its round.
    auto measure = [&] (int state, const std::function<double()>& phase)
    {
        const int fromBlock = audio.getBlocksRendered();
        const double messageCpu = phase();
        f.cost.audio[state].push_back (audio.statsBetween (fromBlock, audio.getBlocksRendered()).cpuMeanMs);
        f.cost.message[state].push_back (100.0 * messageCpu / a.seconds);
    };
    auto closedRows = [&]
    {
        measure (AudioCost::closedIdle, [&] { return serveMessages (a.seconds); });
        measure (AudioCost::closedMoved,
                 [&] { return moveByParameters (movedSet, startSources, a.seconds); });
    };
    auto openRows = [&] (bool backwards) -> bool
    {
        if (!open (*processors[0], editor, a))
            return false;
        serveMessages (1.0);
        auto* shownSource = findDraggableSource (*editor.editor);
        if (shownSource == nullptr)
            return false;
        Repaints ignored;
        auto idle = [&] { measure (AudioCost::openIdle, [&] { return serveMessages (a.seconds); }); };
        auto drag = [&] {
            measure (AudioCost::openDragged,
                     [&] { return dragOnStage (editor, *shownSource, a.seconds, ignored); });
        };
        if (backwards)
        {
            drag();
            idle();
        }
        else
        {
            idle();
            drag();
        }
        editor.close();
        serveMessages (0.5);
        return true;
    };
    for (int round = 0; round < costRounds; ++round)
    {
        std::cout << "the editor's cost on the audio thread, round " << round + 1 << " of " << costRounds
                  << " ..." << std::endl;
        const bool backwards = round % 2 == 1;
        if (!backwards)
            closedRows();
        if (!openRows (backwards))
        {
            std::cerr << "the editor did not open with a source to drag\n";
            return 1;
        }
        if (backwards)
        {
            measure (AudioCost::closedMoved,
                     [&] { return moveByParameters (movedSet, startSources, a.seconds); });
            measure (AudioCost::closedIdle, [&] { return serveMessages (a.seconds); });
        }
    }

    audio.stop();
    std::cout << "a steady load of the same mean on this machine ..." << std::endl;
    f.machine = steadyLoad (f.audioWith.meanMs, a.seconds);

    printFigures (f, a);

    for (auto& processor : processors)
        processor->releaseResources();
    processors.clear();
    dispatchMessagesPostedSoFar();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Arguments a;
    if (!parse (argc, argv, a))
    {
        std::cerr
            << "usage: lumaris_editor_bench [--instances 64] [--shown 16] [--size 1600x1000] [--seconds 5]"
               " [--out editor.png]\n";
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
