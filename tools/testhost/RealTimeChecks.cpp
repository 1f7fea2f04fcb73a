// The audio thread must not touch the heap: after the first block, render calls allocate and free
// nothing, whether the scene stands still, a source is dragged, the room changes or the instance moves
// to another group. JUCE 7.0.5's VST3 wrapper, compiled into the plug-in, copies a bus's channel map
// (one allocation and one free) in every render call; that much is allowed for VST3 and no more, so
// anything of the plug-in's own still shows.
#include "AllocationCounter.h"
#include "BenchScene.h"
#include "TestHost.h"

namespace testhost
{
namespace
{
constexpr int blockSize = 256;

class CountedRenderer
{
public:
    explicit CountedRenderer (juce::AudioPluginInstance& p)
        : instance (p), input (makeTestSignal (blockSize, 5))
    {
    }

    /** Renders blocks, counting the heap calls inside the render calls only; messages the plug-in posts
        are dispatched between blocks as a host's message thread would. */
    std::int64_t render (int numBlocks)
    {
        std::int64_t total = 0;
        for (int b = 0; b < numBlocks; ++b)
        {
            block.makeCopyOf (input, true);
            const auto before = AllocationCounter::getCount();
            {
                const AllocationCounter::ScopedCounting counting;
                instance.processBlock (block, midi);
            }
            total += AllocationCounter::getCount() - before;
            ++blocksRendered;
            if (b % 8 == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
        return total;
    }

    int blocksRendered = 0;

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

/** Heap calls of a phase against what the wrapper may make in its blocks. */
struct Phase
{
    CountedRenderer& renderer;
    int wrapperCallsPerBlock;
    int firstBlock = renderer.blocksRendered;
    std::int64_t calls = 0;

    bool clean() const
    {
        return calls <= (std::int64_t) wrapperCallsPerBlock * (renderer.blocksRendered - firstBlock);
    }

    juce::String describe() const
    {
        return " (" + juce::String (calls) + " heap calls in "
               + juce::String (renderer.blocksRendered - firstBlock) + " blocks)";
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
    AllocationCounter::watchLibrary ("Lumaris 2.so");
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
    renderer.render (1); // the first block may set things up
    const int scale = options.longRun ? 10 : 1;

    const int wrapperCalls = formatName == "VST3" ? 2 : 0;
    const juce::String beyond = wrapperCalls > 0 ? " beyond the wrapper's channel-map copy" : "";

    Phase steady{renderer, wrapperCalls};
    steady.calls = renderer.render (200 * scale);
    check (steady.clean(), tag + " steady processing makes no heap calls" + beyond + steady.describe());

    // A drag moves the source a little every few blocks, with the host automating the published
    // parameters at the same time.
    Phase drag{renderer, wrapperCalls};
    auto parameters = instance->getParameters();
    juce::Random random (17);
    for (int step = 0; step < 40 * scale; ++step)
    {
        scene.x = -3.0f + 0.15f * (float) (step % 40);
        scene.y = 2.0f + 0.05f * (float) (step % 40);
        setScene (*instance, scene);
        for (int b = 0; b < 4; ++b)
        {
            for (auto* p : parameters)
                if (p != instance->getBypassParameter())
                    p->setValue (random.nextFloat());
            drag.calls += renderer.render (1);
        }
    }
    check (drag.clean(),
           tag + " a source drag with automation makes no heap calls" + beyond + drag.describe());

    Phase rooms{renderer, wrapperCalls};
    for (const char* room : {"CoHB", "Cath", "Stdi", "Chur"})
    {
        scene.roomCode = fourCC (room);
        setScene (*instance, scene);
        rooms.calls += renderer.render (50 * scale);
    }
    check (rooms.clean(), tag + " room changes make no heap calls" + beyond + rooms.describe());

    Phase groups{renderer, wrapperCalls};
    for (int group : {3, 7, 1})
    {
        scene.group = group;
        setScene (*instance, scene);
        groups.calls += renderer.render (50 * scale);
    }
    check (groups.clean(), tag + " group changes make no heap calls" + beyond + groups.describe());

    std::cout << "  " << tag << " " << (AllocationCounter::getUncountedCount() - hostCallsBefore)
              << " heap calls by the host's own wrapper, not counted" << std::endl;
    instance->releaseResources();
}

static const CheckRegistration registration (60, "real-time", runRealTimeChecks);
} // namespace testhost
