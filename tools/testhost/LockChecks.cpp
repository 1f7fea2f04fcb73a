// The audio thread must never wait for a lock that another thread may hold. One thread renders in real
// time while the message thread does what holds the plug-in's locks longest: source drags and room and
// group changes through the state, and parameter writes (a host can reach presets only through the
// state's preset path, which loads nothing); the render thread automates parameters between its
// blocks as a playing host does. Prepare and release are left out: a host suspends
// processing for them. Every render call is watched: no lock call of the plug-in's may wait, and
// every blocking lock the render path takes at all must be one listed here, waited on or not, so that
// a lock new in the render path shows even on a run where nobody happened to hold it.
#include "BenchScene.h"
#include "BlockPacer.h"
#include "FaultLimit.h"
#include "LockWatch.h"
#include "TestHost.h"

#include <atomic>
#include <thread>

namespace testhost
{
namespace
{
constexpr int blockSize = 256;
constexpr double sampleRate = 48000.0;

/** Locks the render path may take, all of them taken by JUCE 7.0.5's wrappers, which are compiled
    into the plug-in. The wrappers take the processor's callback lock around every render call; only a
    host's prepare and release hold it from another thread, and a host suspends processing for those,
    so it is never waited on here. A parameter change that arrives with a block reaches its parameter
    without the parameter's listener lock (the patched wrappers tell the listeners on the message
    thread), so that lock is not in the render path at all. */
struct AllowedLock
{
    const char* format;
    const char* kind;
    const char* function;
    /// A call it is taken within, directly or not (compilers inline differently); null: any.
    const char* caller;
};

const AllowedLock allowedLocks[] = {
    {"VST3", "mutex", "juce::JuceVST3Component::processAudio<float>(", nullptr},
    {"LV2", "mutex", "juce::lv2_client::LV2PluginInstance::run(", nullptr},
};

const AllowedLock* findAllowed (const LockWatch::Site& site, const juce::String& formatName)
{
    for (const auto& allowed : allowedLocks)
        if (formatName == allowed.format && site.kind == allowed.kind
            && site.function.contains (allowed.function)
            && (allowed.caller == nullptr || site.path.contains (allowed.caller)))
            return &allowed;
    return nullptr;
}

/** Renders blocks paced to the wall clock on a thread of its own, watching the locks inside each
    render call only. Between blocks it automates the parameters as a playing host does, so that
    changes also reach the plug-in with the blocks. */
class PacedRenderThread
{
public:
    explicit PacedRenderThread (juce::AudioPluginInstance& p)
        : instance (p), input (makeTestSignal (blockSize, 9)), thread ([this] { run(); })
    {
    }

    ~PacedRenderThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::atomic<int> blocks{0};
    std::atomic<float> peak{0.0f};

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto parameters = instance.getParameters();
        parameters.removeFirstMatchingValue (instance.getBypassParameter());
        juce::Random random (43);
        BlockPacer pacer (blockSize, sampleRate);
        while (running.load())
        {
            if (blocks.load() % 2 == 0)
                parameters[random.nextInt (parameters.size())]->setValue (0.5f + 0.5f * random.nextFloat());
            block.makeCopyOf (input, true);
            {
                const LockWatch::ScopedWatching watching;
                instance.processBlock (block, midi);
            }
            peak = juce::jmax (peak.load(), block.getMagnitude (0, blockSize));
            ++blocks;
            pacer.waitForNextBlock();
        }
    }

    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> input;
    std::atomic<bool> running{true};
    std::thread thread;
};

void setScene (juce::AudioPluginInstance& instance, const BenchScene& scene)
{
    const auto state = scene.applyTo (getState (instance));
    if (!state.isEmpty())
        instance.setStateInformation (state.getData(), (int) state.getSize());
}

/** The watch must see a wait when there is one, or the checks below pass for nothing: a watched
    thread enters a mutex and a spin lock that this thread holds. Returns whether both waits showed
    before the holder let go; the watchdog only ends a hang. */
bool watchSeesHeldLocks()
{
    LockWatch::reset();
    LockWatch::watchLibrary ("lumaris_testhost");
    juce::CriticalSection mutex;
    juce::SpinLock spin;
    bool seen = true;
    for (int which = 0; which < 2; ++which)
    {
        const auto before = LockWatch::getWaitCount();
        std::atomic<bool> entered{false};
        which == 0 ? mutex.enter() : spin.enter();
        std::thread waiter (
            [&]
            {
                const LockWatch::ScopedWatching watching;
                which == 0 ? mutex.enter() : spin.enter();
                which == 0 ? mutex.exit() : spin.exit();
                entered = true;
            });
        FaultLimit waited (std::chrono::seconds (20));
        while (LockWatch::getWaitCount() == before && !waited.reached())
            std::this_thread::yield();
        seen = seen && LockWatch::getWaitCount() > before && !entered.load();
        which == 0 ? mutex.exit() : spin.exit();
        waiter.join();
    }
    LockWatch::watchLibrary (nullptr);
    LockWatch::reset();
    return seen;
}

juce::String describe (const std::vector<LockWatch::Site>& sites, bool withPaths)
{
    juce::StringArray lines;
    for (const auto& s : sites)
        lines.add (s.kind + " in " + s.function + ": " + juce::String (s.calls) + " calls, "
                   + juce::String (s.waits) + " waits" + (withPaths ? " [" + s.path + "]" : juce::String()));
    return lines.joinIntoString ("; ");
}
} // namespace

static void runLockChecks (Host& host, const juce::PluginDescription& description,
                           const juce::String& formatName, const Options& options)
{
    const juce::String tag = "[" + formatName + "] locks:";
    if (!LockWatch::isAvailable())
    {
        std::cout << "  " << tag << " lock watching is off under the sanitizers" << std::endl;
        return;
    }
    check (watchSeesHeldLocks(), tag + " the watch sees a wait on a held mutex and on a held spin lock");

    auto instance = host.create (description, sampleRate, blockSize);
    check (instance != nullptr, tag + " instance loads");
    if (instance == nullptr)
        return;
    instance->prepareToPlay (sampleRate, blockSize);
    auto scene = BenchScene::worst();
    setScene (*instance, scene);

    LockWatch::watchLibrary (LUMARIS_PLUGIN_LIBRARY);
    auto renderer = std::make_unique<PacedRenderThread> (*instance);

    // The message thread serves the plug-in's timers (they build the frames) between its changes.
    const auto parameters = instance->getParameters();
    juce::Random random (41);
    const double scale = options.longRun ? 10.0 : 1.0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0 * scale;
    const char* const rooms[] = {"CoHB", "Cath", "Chur", "CoHA"};
    int drags = 0, roomChanges = 0, groupChanges = 0, parameterWrites = 0;
    for (int step = 0; juce::Time::getMillisecondCounterHiRes() < end; ++step)
    {
        switch (step % 4)
        {
        case 0:
        case 2:
            scene.x = -3.0f + 0.5f * (float) (step % 12);
            scene.y = 2.0f + 0.2f * (float) (step % 7);
            ++drags;
            break;
        case 1:
            scene.roomCode = fourCC (rooms[(step / 4) % 4]);
            ++roomChanges;
            break;
        default:
            scene.group = scene.group == 1 ? 3 : 1;
            ++groupChanges;
            break;
        }
        setScene (*instance, scene);
        for (int slice = 0; slice < 20; ++slice)
        {
            for (auto* p : parameters)
                if (p != instance->getBypassParameter())
                    p->setValue (0.5f + 0.5f * random.nextFloat());
            ++parameterWrites;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }
    }
    renderer->stop();
    const int blocks = renderer->blocks.load();
    const float peak = renderer->peak.load();
    renderer.reset();
    LockWatch::watchLibrary (nullptr);

    const auto sites = LockWatch::collect();
    std::vector<LockWatch::Site> waited, unlisted;
    std::int64_t blockingCalls = 0;
    for (const auto& s : sites)
    {
        const auto* allowed = findAllowed (s, formatName);
        if (s.waits > 0)
            waited.push_back (s);
        if (s.blocking && allowed == nullptr)
            unlisted.push_back (s);
        if (s.blocking)
            blockingCalls += s.calls;
    }

    const juce::String load = " (" + juce::String (blocks) + " automated blocks in real time, "
                              + juce::String (drags) + " drags, " + juce::String (roomChanges) + " room and "
                              + juce::String (groupChanges) + " group changes, "
                              + juce::String (parameterWrites) + " rounds of parameter writes)";
    check (blocks > 0 && peak > 0.0f, tag + " the render thread made sound" + load);
    // The wrapper's callback lock is taken in every block: seeing it shows the watch reaches the
    // plug-in's own calls.
    check (blockingCalls >= blocks, tag + " the watch sees the plug-in's lock calls in the render path ("
                                        + juce::String (blockingCalls) + " calls)");
    check (waited.empty(), tag + " the audio thread waited on no lock" + load
                               + (waited.empty() ? juce::String() : " -- " + describe (waited, true)));
    check (unlisted.empty(), tag + " every lock the render path takes is listed"
                                 + (unlisted.empty() ? juce::String() : " -- " + describe (unlisted, true)));
    std::cout << "  " << tag << " render path: " << describe (sites, false) << "; "
              << LockWatch::getCallsOutsideLibrary() << " calls by the host's own code" << std::endl;
    LockWatch::reset();
    instance->releaseResources();
}

static const CheckRegistration registration (65, "locks", runLockChecks);
} // namespace testhost
