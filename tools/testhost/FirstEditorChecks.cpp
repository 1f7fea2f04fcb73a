// The editors a process opens, the first one included, cost the audio thread nothing: while instances
// play on a thread of their own, the first editor of the process opens, then a second one; inside
// every render call the audio thread counts the plug-in's heap calls, its lock waits and the thread's
// minor page faults. JUCE's X11 code forks the first time the plug-in's copy of it meets the display,
// and after a fork every page the audio thread writes faults once: hundreds of faults within a few
// blocks, which no allocation count shows. Needs a display (tests/host/under_xvfb.sh) and a process in
// which no editor of the plug-in was open before, so it runs only when named, alone in its process.
#include "AllocationCounter.h"
#include "BlockPacer.h"
#include "DispatchMessages.h"
#include "LockWatch.h"
#include "TestHost.h"
#include "XWindows.h"

#include <atomic>
#include <execinfo.h>
#include <iterator>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <tuple>

namespace testhost
{
namespace
{
constexpr int numInstances = 4;
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;
// Cycles of all instances in the steady stretch and after an editor is open: about a second, so that
// the rings the render path writes turn over.
constexpr int stretchCycles = 200;
// Page faults an editor's stretch may take beyond the steady rate: a few pages of the thread's stack
// or a code page met late. The fork's faults are hundreds.
constexpr long faultSlack = 16;

long threadMinorFaults()
{
    rusage usage{};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

enum Stretch
{
    warmUp,
    steady,
    firstOpen,
    secondOpen,
    numStretches
};

/** What the audio thread counted inside its render calls during one stretch. */
struct Counts
{
    std::int64_t heapCalls = 0, lockWaits = 0;
    long faults = 0;
    int cycles = 0;
    float peak = 0.0f;
};

/** Renders every instance's block in turn, paced to the wall clock, on a thread of its own; counts
    inside each render call under the stretch the message thread names. */
class CountingAudioThread
{
public:
    explicit CountingAudioThread (std::vector<std::unique_ptr<juce::AudioPluginInstance>>& i)
        : instances (i), input (makeTestSignal (blockSize, 13)), thread ([this] { run(); })
    {
    }

    ~CountingAudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> stretch{warmUp}, cycles{0}, sounded{0};
    /** Written by the audio thread; read after stop(). */
    Counts counts[numStretches];

private:
    void run()
    {
        // The stack walks of the counters allocate the first time a thread makes one.
        void* frames[8];
        backtrace (frames, (int) std::size (frames));

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        std::vector<bool> heard (instances.size(), false);
        BlockPacer pacer (blockSize, sampleRate);
        while (running.load())
        {
            auto& c = counts[stretch.load()];
            for (size_t k = 0; k < instances.size(); ++k)
            {
                block.makeCopyOf (input, true);
                const auto heap0 = AllocationCounter::getCount();
                const auto waits0 = LockWatch::getWaitCount();
                const long faults0 = threadMinorFaults();
                {
                    const AllocationCounter::ScopedCounting counting;
                    const LockWatch::ScopedWatching watching;
                    instances[k]->processBlock (block, midi);
                }
                c.faults += threadMinorFaults() - faults0;
                c.heapCalls += AllocationCounter::getCount() - heap0;
                c.lockWaits += LockWatch::getWaitCount() - waits0;
                const float peak = block.getMagnitude (0, blockSize);
                c.peak = juce::jmax (c.peak, peak);
                if (!heard[k] && peak > 0.0f)
                {
                    heard[k] = true;
                    ++sounded;
                }
            }
            ++c.cycles;
            ++cycles;
            pacer.waitForNextBlock();
        }
    }

    std::vector<std::unique_ptr<juce::AudioPluginInstance>>& instances;
    juce::AudioBuffer<float> input;
    std::atomic<bool> running{true};
    std::thread thread; // last: starts once the rest exists
};

/** The counter must see a first touch on its own thread, or the fault checks pass for nothing. */
bool faultCounterSeesFirstTouches (long& seen)
{
    constexpr size_t pages = 64;
    const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
    void* memory =
        mmap (nullptr, pages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    const long before = threadMinorFaults();
    for (size_t p = 0; p < pages; ++p)
        static_cast<volatile char*> (memory)[p * pageSize] = 1;
    seen = threadMinorFaults() - before;
    munmap (memory, pages * pageSize);
    return seen >= (long) pages;
}

/** Opens the instance's editor in a window of its own, as a host does. */
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& instance, int place)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor != nullptr)
    {
        editor->setTopLeftPosition (40 * place, 40 * place);
        editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        editor->setVisible (true);
    }
    return editor;
}

/** The plug-in's window is in place: inside the host's window, at the editor's size, larger than the
    placeholder hosts show until the plug-in tells its size. */
bool isOpen (const XWindows& x, juce::AudioProcessorEditor& editor)
{
    auto* peer = editor.getPeer();
    if (peer == nullptr || editor.getWidth() <= 100 || editor.getHeight() <= 100)
        return false;
    const auto inner = x.innermostBelow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    return inner.width == editor.getWidth() && inner.height == editor.getHeight();
}

juce::String describe (const Counts& c)
{
    return " (" + juce::String (c.heapCalls) + " heap calls, " + juce::String (c.lockWaits) + " lock waits, "
           + juce::String (c.faults) + " page faults in " + juce::String (c.cycles) + " cycles of "
           + juce::String (numInstances) + " instances)";
}

/** Opens an editor during a stretch of its own and keeps it open for stretchCycles more cycles. */
bool openDuring (Stretch s, CountingAudioThread& audio, const XWindows& x,
                 juce::AudioPluginInstance& instance, int place)
{
    audio.stretch = s;
    auto editor = openEditor (instance, place);
    const bool opened = editor != nullptr && dispatchMessagesUntil ([&] { return isOpen (x, *editor); });
    const int until = audio.cycles.load() + stretchCycles;
    dispatchMessagesUntil ([&] { return audio.cycles.load() >= until; });
    audio.stretch = warmUp;
    // Deleted only once nothing is pending, as a host closes it (see the editors' checks).
    dispatchUntilIdle();
    editor = nullptr;
    dispatchUntilIdle();
    return opened;
}
} // namespace

static void runFirstEditorChecks (Host& host, const juce::PluginDescription& description,
                                  const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] first editor:";
    if (formatName != "VST3")
    {
        // JUCE 7.0.5's LV2 hosting crashes the test host in its window embedding (see the editors' checks).
        std::cout << "  " << tag << " the VST3 only" << std::endl;
        return;
    }
    if (!AllocationCounter::isAvailable() || !LockWatch::isAvailable())
    {
        std::cout << "  " << tag << " counting is off under the sanitizers" << std::endl;
        return;
    }
    XWindows x;
    check (x.isOpen(), tag + " an X display to open editors on (run under tests/host/under_xvfb.sh)");
    if (!x.isOpen())
        return;
    // A host's own windows are up before it plays: its JUCE has met the display already.
    juce::Desktop::getInstance().getDisplays();

    long touched = 0;
    const bool touchesSeen = faultCounterSeesFirstTouches (touched);
    check (touchesSeen,
           tag + " the thread's fault count sees 64 pages touched first (" + juce::String (touched) + ")");

    AllocationCounter::watchLibrary (LUMARIS_PLUGIN_LIBRARY);
    LockWatch::reset();
    LockWatch::watchLibrary (LUMARIS_PLUGIN_LIBRARY);

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (int i = 0; i < numInstances; ++i)
        if (auto instance = host.create (description, sampleRate, blockSize))
        {
            instance->prepareToPlay (sampleRate, blockSize);
            instances.push_back (std::move (instance));
        }
    check ((int) instances.size() == numInstances, tag + " " + juce::String (numInstances) + " instances");
    if ((int) instances.size() != numInstances)
        return;

    auto audio = std::make_unique<CountingAudioThread> (instances);
    // The first frames arrive on the plug-in's timers; then the fades in.
    const bool sounding = dispatchMessagesUntil ([&] { return audio->sounded.load() == numInstances; });
    int until = audio->cycles.load() + stretchCycles;
    dispatchMessagesUntil ([&] { return audio->cycles.load() >= until; });
    audio->stretch = steady;
    until = audio->cycles.load() + stretchCycles;
    dispatchMessagesUntil ([&] { return audio->cycles.load() >= until; });
    audio->stretch = warmUp;

    const bool firstOpened = openDuring (firstOpen, *audio, x, *instances[0], 0);
    const bool secondOpened = openDuring (secondOpen, *audio, x, *instances[1], 1);
    audio->stop();
    const auto& counts = audio->counts;
    const auto& calm = counts[steady];

    check (sounding && calm.peak > 0.0f, tag + " every instance sounds, and the steady stretch has sound");
    check (calm.heapCalls == 0 && calm.lockWaits == 0,
           tag + " steady blocks make no heap calls and wait on no lock" + describe (calm));
    for (const auto& [stretch, what, opened] :
         {std::tuple{firstOpen, "the first editor of the process", firstOpened},
          std::tuple{secondOpen, "a second editor", secondOpened}})
    {
        const auto& c = counts[stretch];
        check (opened, tag + " " + what + " opens");
        check (c.heapCalls == 0 && c.lockWaits == 0, tag + " while " + what
                                                         + " opens, the render calls make no heap calls "
                                                         + "and wait on no lock" + describe (c));
        const long steadyRate = calm.cycles > 0 ? calm.faults * c.cycles / calm.cycles : 0;
        check (c.faults <= steadyRate + faultSlack,
               tag + " while " + what + " opens, the audio thread takes no more page faults than steady "
                   + "blocks (" + juce::String (c.faults) + " against " + juce::String (calm.faults)
                   + " in the steady " + juce::String (calm.cycles) + " cycles; " + juce::String (faultSlack)
                   + " allowed beyond)");
    }

    AllocationCounter::watchLibrary (nullptr);
    LockWatch::watchLibrary (nullptr);
    LockWatch::reset();
    for (auto& instance : instances)
        instance->releaseResources();
}

static const CheckRegistration registration (92, "first-editor", runFirstEditorChecks, true);
} // namespace testhost
