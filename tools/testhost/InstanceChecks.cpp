#include "DispatchMessages.h"
#include "SceneState.h"
#include "TestHost.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <set>
#include <thread>

namespace testhost
{
namespace
{
using Instances = std::vector<std::unique_ptr<juce::AudioPluginInstance>>;

constexpr int numInstances = 16;
constexpr int numOnMainThread = 4;
constexpr int numStaying = 4;
constexpr int blockSize = 256;

void processOneBlock (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    block.setSample (0, 0, 0.5f);
    juce::MidiBuffer midi;
    instance.processBlock (block, midi);
}

/** The instance's output for the input, from a freshly prepared state. */
juce::AudioBuffer<float> renderFresh (juce::AudioPluginInstance& instance,
                                      const juce::AudioBuffer<float>& input)
{
    instance.releaseResources();
    instance.prepareToPlay (48000.0, blockSize);
    return render (instance, input, 2, blockSize);
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

std::string stateOf (juce::AudioPluginInstance& instance)
{
    return getState (instance).toBase64Encoding().toStdString();
}
} // namespace

/** Sixteen instances in one process, some created from two threads at once, destroyed in shuffled order
    from two threads while others process; one shared server built and torn down. */
void runInstanceChecks (Host& host, const juce::PluginDescription& description,
                        const juce::String& formatName, const Options&)
{
    const juce::String tag = "[" + formatName + "] instances:";

    Instances all, fromA, fromB;
    for (int i = 0; i < numOnMainThread; ++i)
        if (auto instance = host.create (description, 48000.0, blockSize))
            all.push_back (std::move (instance));

    const int perThread = (numInstances - numOnMainThread) / 2;
    auto creator = [&] (Instances& into)
    {
        return [&host, &description, &into, perThread]
        {
            for (int i = 0; i < perThread; ++i)
                if (auto instance = host.create (description, 48000.0, blockSize))
                    into.push_back (std::move (instance));
        };
    };
    const bool createdInTime = runOnThreadsWhileDispatching ({creator (fromA), creator (fromB)});
    for (auto* from : {&fromA, &fromB})
        for (auto& instance : *from)
            all.push_back (std::move (instance));

    check (createdInTime && (int) all.size() == numInstances,
           tag + " " + juce::String (numInstances) + " created, " + juce::String (2 * perThread)
               + " of them from two threads at once");
    if (all.empty())
        return;

    // Each instance saves its place in the shared instance list: one server gives every instance its
    // own place, and so its own state; separate servers would all give the first place.
    std::set<std::string> states;
    for (auto& instance : all)
        states.insert (stateOf (*instance));
    check ((int) states.size() == (int) all.size(),
           tag + " every instance holds its own place in one instance list ("
               + juce::String ((int) states.size()) + " distinct states)");
    const auto firstPlaceState = stateOf (*all.front());

    for (auto& instance : all)
    {
        instance->prepareToPlay (48000.0, blockSize);
        processOneBlock (*instance);
    }

    // Shuffled: twelve leave from two threads while the other four go on processing on a third.
    std::mt19937 random (4711);
    std::shuffle (all.begin(), all.end(), random);
    Instances leaveA, leaveB, stay;
    for (size_t i = 0; i < all.size(); ++i)
        (i < (size_t) numStaying ? stay : i % 2 == 0 ? leaveA : leaveB).push_back (std::move (all[i]));

    // Without early reflections: the wall filters' random walk would make two renders differ.
    const auto input = makeTestSignal (8 * blockSize, 99);
    std::vector<juce::AudioBuffer<float>> before;
    bool sounding = true;
    for (auto& instance : stay)
    {
        sounding = makeRoomTransparent (*instance) && sounding;
        before.push_back (renderFresh (*instance, input));
        sounding = sounding && before.back().getMagnitude (0, before.back().getNumSamples()) > 0.1f;
    }
    check (sounding,
           tag + " the " + juce::String (numStaying) + " staying instances sound from their first block");

    std::atomic<int> leaversLeft{2};
    std::atomic<int> blocksProcessed{0};
    std::vector<std::function<void()>> jobs;
    for (auto* group : {&leaveA, &leaveB})
        jobs.push_back (
            [group, &leaversLeft, &blocksProcessed]
            {
                // Leave only once the staying instances are processing, so both overlap.
                while (blocksProcessed.load() < numStaying)
                    std::this_thread::yield();
                for (auto& instance : *group)
                {
                    instance->releaseResources();
                    instance.reset();
                }
                --leaversLeft;
            });
    jobs.push_back (
        [&]
        {
            while (leaversLeft.load() > 0)
                for (auto& instance : stay)
                {
                    processOneBlock (*instance);
                    ++blocksProcessed;
                }
        });
    check (runOnThreadsWhileDispatching (std::move (jobs)), tag + " the leaving and processing threads end");

    // The staying instances come through the churn intact: each renders as it did before.
    bool unchanged = true;
    for (size_t i = 0; i < stay.size(); ++i)
        unchanged = unchanged && maxDifference (renderFresh (*stay[i], input), before[i]) < 1.0e-6f;
    check (unchanged, tag + " the " + juce::String (numStaying)
                          + " instances that processed while the others left render as before");

    for (auto& instance : stay)
        instance->releaseResources();
    stay.clear();

    // With the last instance gone the server is gone too: a new instance, alone in the process, gets a
    // fresh server and the first place again.
    auto alone = host.create (description, 48000.0, blockSize);
    check (alone != nullptr && stateOf (*alone) == firstPlaceState,
           tag + " after the last instance left, a new one starts a fresh server in the first place");
    if (alone != nullptr)
    {
        alone->prepareToPlay (48000.0, blockSize);
        processOneBlock (*alone);
        alone->releaseResources();
    }
}

static const CheckRegistration registration (50, "instances", runInstanceChecks);
} // namespace testhost
