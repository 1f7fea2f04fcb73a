// The audio thread must not touch the heap: after the first block, render calls allocate and free
// nothing, whether the scene stands still, a source is dragged, the room changes or the instance moves
// to another group. That covers JUCE's wrappers, compiled into the plug-in, as well: the patched VST3
// wrapper no longer copies a bus's channel map in every render call.
#include "AllocationCounter.h"
#include "BenchScene.h"
#include "TestHost.h"

#include <functional>

namespace testhost
{
namespace
{
constexpr int blockSize = 256;

/** Waits until the high-resolution millisecond counter reaches the time, serving messages meanwhile
    as a host's message thread would (the plug-in builds its frames on its timers). */
void serveMessagesUntil (double untilMs)
{
    for (;;)
    {
        const double left = untilMs - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0.0)
            return;
        if (left >= 2.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        else
            juce::Thread::yield();
    }
}

class CountedRenderer
{
public:
    explicit CountedRenderer (juce::AudioPluginInstance& p)
        : instance (p), input (makeTestSignal (blockSize, 5))
    {
    }

    /** Renders in real time for the given wall-clock milliseconds, so that frames arrive as they would
        in a playing host, counting the heap calls inside the render calls only. */
    std::int64_t render (double milliseconds, const std::function<void()>& beforeBlock = {})
    {
        std::int64_t total = 0;
        const double blockMs = 1000.0 * blockSize / 48000.0;
        const double end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        double next = juce::Time::getMillisecondCounterHiRes();
        while (next < end)
        {
            block.makeCopyOf (input, true);
            if (beforeBlock)
                beforeBlock();
            const auto before = AllocationCounter::getCount();
            {
                const AllocationCounter::ScopedCounting counting;
                instance.processBlock (block, midi);
            }
            total += AllocationCounter::getCount() - before;
            ++blocksRendered;
            peak = juce::jmax (peak, block.getMagnitude (0, blockSize));
            next += blockMs;
            serveMessagesUntil (next);
        }
        return total;
    }

    /** Renders blocks of the given lengths in turn, as fast as they come, counting as render() does. */
    std::int64_t renderLengths (const std::vector<int>& lengths, const std::function<void()>& beforeBlock)
    {
        std::int64_t total = 0;
        for (const int length : lengths)
        {
            juce::AudioBuffer<float> lengthBlock (2, length);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    lengthBlock.setSample (ch, i, input.getSample (ch, i % blockSize));
            beforeBlock();
            const auto before = AllocationCounter::getCount();
            {
                const AllocationCounter::ScopedCounting counting;
                instance.processBlock (lengthBlock, midi);
            }
            total += AllocationCounter::getCount() - before;
            ++blocksRendered;
            if (length > 0)
                peak = juce::jmax (peak, lengthBlock.getMagnitude (0, length));
        }
        return total;
    }

    int blocksRendered = 0;
    /** Largest output since last reset: sound shows that the room simulator had its frame. */
    float peak = 0.0f;

private:
    juce::AudioPluginInstance& instance;
    juce::AudioBuffer<float> input, block{2, blockSize};
    juce::MidiBuffer midi;
};

void setScene (juce::AudioPluginInstance& instance, const BenchScene& scene)
{
    const auto state = scene.applyTo (getState (instance));
    if (!state.isEmpty())
        instance.setStateInformation (state.getData(), (int) state.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
}

juce::String counted (std::int64_t n)
{
    return " (" + juce::String (n) + " heap calls)";
}

/** Heap calls of a phase of blocks. */
struct Phase
{
    explicit Phase (CountedRenderer& r) : renderer (r), firstBlock (r.blocksRendered)
    {
        renderer.peak = 0.0f;
    }

    CountedRenderer& renderer;
    int firstBlock;
    std::int64_t calls = 0;

    /** No heap calls, and sound came out (the frames really arrived). */
    bool clean() const { return calls == 0 && renderer.peak > 0.0f; }

    juce::String describe() const
    {
        return " (" + juce::String (calls) + " heap calls in "
               + juce::String (renderer.blocksRendered - firstBlock) + " blocks, output peak "
               + juce::String (renderer.peak, 3) + ")";
    }
};
} // namespace

static void runRealTimeChecks (Host& host, const juce::PluginDescription& description,
                               const juce::String& formatName, const Options& options)
{
    const juce::String tag = "[" + formatName + "] real-time:";
    if (!AllocationCounter::isAvailable())
    {
        std::cout << "  " << tag << " allocation counting is off under the sanitizers" << std::endl;
        return;
    }

    // JUCE's own VST3 wrapper gathers its channel pointers into a fresh vector every block; only what
    // the plug-in's library does is held against it.
    AllocationCounter::watchLibrary (LUMARIS_PLUGIN_LIBRARY);
    const auto hostCallsBefore = AllocationCounter::getUncountedCount();

    auto instance = host.create (description, 48000.0, blockSize);
    check (instance != nullptr, tag + " instance loads");
    if (instance == nullptr)
        return;
    instance->prepareToPlay (48000.0, blockSize);

    // The counter must see what the plug-in's library allocates, or every check below passes for nothing.
    std::int64_t saveCalls = 0;
    {
        const auto before = AllocationCounter::getCount();
        const AllocationCounter::ScopedCounting counting;
        juce::MemoryBlock state;
        instance->getStateInformation (state);
        saveCalls = AllocationCounter::getCount() - before;
    }
    check (saveCalls > 0,
           tag + " the counter sees the plug-in's own allocations when it saves" + counted (saveCalls));

    auto scene = BenchScene::worst();
    setScene (*instance, scene);
    check (scene.isHeldBy (getState (*instance)),
           tag + " the instance took the worst-case scene from its state");
    CountedRenderer renderer (*instance);
    renderer.render (1.0); // the first block may set things up
    const double scale = options.longRun ? 10.0 : 1.0;

    // Rendered in real time, as a playing host does: the frames come from the plug-in's timers.
    Phase first{renderer};
    first.calls = renderer.render (1500.0);
    check (first.clean(),
           tag + " the first frame arrives and fades in without heap calls" + first.describe());

    Phase steady{renderer};
    steady.calls = renderer.render (500.0 * scale);
    check (steady.clean(), tag + " steady processing makes no heap calls" + steady.describe());

    // A drag moves the source every 100 ms, with the host automating the published parameters (the
    // output gain kept above silence) every block at the same time.
    Phase drag{renderer};
    auto parameters = instance->getParameters();
    juce::Random random (17);
    const auto automate = [&]
    {
        for (auto* p : parameters)
            if (p != instance->getBypassParameter())
                p->setValue (0.5f + 0.5f * random.nextFloat());
    };
    for (int step = 0; step < (int) (12 * scale); ++step)
    {
        scene.x = -3.0f + 0.5f * (float) (step % 12);
        scene.y = 2.0f + 0.2f * (float) (step % 12);
        setScene (*instance, scene);
        drag.calls += renderer.render (100.0, automate);
    }
    check (drag.clean(), tag + " a source drag with automation makes no heap calls" + drag.describe());

    Phase rooms{renderer};
    for (const char* room : {"CoHB", "Cath", "Chur"})
    {
        scene.roomCode = fourCC (room);
        setScene (*instance, scene);
        rooms.calls += renderer.render (600.0 * scale);
    }
    check (rooms.clean(), tag + " room changes make no heap calls" + rooms.describe());

    Phase groups{renderer};
    for (int group : {3, 1})
    {
        scene.group = group;
        setScene (*instance, scene);
        groups.calls += renderer.render (600.0 * scale);
    }
    check (groups.clean(), tag + " group changes make no heap calls" + groups.describe());

    // Blocks as hosts that split their cycle at automation or loop points make them: one sample longer
    // than prepared, four times as long, 1, 3 and 7 samples, and empty ones between prepared-size blocks.
    {
        Phase lengths{renderer};
        for (const auto& pattern :
             {std::vector<int>{blockSize, blockSize + 1}, std::vector<int>{blockSize, 4 * blockSize},
              std::vector<int>{1, 3, 7}, std::vector<int>{blockSize, 0}})
            for (int repeat = 0; repeat < 16; ++repeat)
                lengths.calls += renderer.renderLengths (pattern, automate);
        check (lengths.clean(),
               tag + " blocks longer and shorter than prepared, and empty ones, make no heap calls"
                   + lengths.describe());
    }

    std::cout << "  " << tag << " " << (AllocationCounter::getUncountedCount() - hostCallsBefore)
              << " heap calls by the host's own wrapper, not counted" << std::endl;
    instance->releaseResources();
}

static const CheckRegistration registration (60, "real-time", runRealTimeChecks);
} // namespace testhost
