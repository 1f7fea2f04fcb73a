/*
 * Checks that ZolAudioProcessor instances created on two threads at once all attach to one
 * AudioPluginServer, with a shared global processor and database positions numbered in creation
 * order. Every creation and deletion runs as a job handed to runOnThreadsWhileDispatching, and the
 * test asserts that it returns true. Twelve instances then leave from two threads while four keep
 * processing audio. The editor's selection must move to a remaining instance and the positions
 * must stay increasing. When the last instance goes the server goes with it, and a lone instance
 * later builds and removes its own server.
 */
#include "DispatchMessages.h"
#include "shell/AudioPluginServer.h"
#include "processor/ZolAudioProcessor.h"
#include "ui/ZolUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace
{
using Instances = std::vector<std::unique_ptr<ZolAudioProcessor>>;

// Runs the given number of stereo 256-sample blocks, each holding a single impulse at sample 0 of
// the left channel, as a host would: under the callback lock, and skipping the block while the
// processor is suspended.
void processSomeBlocks (ZolAudioProcessor& processor, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        // The buffer is cleared on every pass because processBlock writes into it, so without this
        // the next block would start from the last output instead of a lone impulse.
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        // The lock covers both the suspension check and the call, so suspension cannot change
        // between them.
        const juce::ScopedLock sl (processor.getCallbackLock());
        if (!processor.isSuspended())
            processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST (ZolAudioProcessorInstances, CreatedAndDestroyedFromSeveralThreadsShareOneServer)
{
    // Precondition: no server exists yet, so the first instance built here creates it and the
    // counts below start from zero.
    ASSERT_EQ (AudioPluginServer::getInstance(), nullptr);
    constexpr int perThread = 8;

    Instances first, second;
    // Each job appends perThread instances to its own vector, so the two threads never write the
    // same container.
    auto creator = [] (Instances& into)
    {
        return [&into]
        {
            for (int i = 0; i < perThread; ++i)
                into.emplace_back (ZolAudioProcessor::createInstance (&ZolUserInterface::create));
        };
    };
    ASSERT_TRUE (runOnThreadsWhileDispatching ({creator (first), creator (second)}));

    Instances all;
    for (auto* from : {&first, &second})
        for (auto& p : *from)
            all.push_back (std::move (p));

    auto* server = AudioPluginServer::getInstance();
    ASSERT_NE (server, nullptr);
    EXPECT_EQ (server->getNumConnectedInstances(), 2 * perThread);
    auto& database = server->getDatabase();
    ASSERT_EQ (database.getNumInstances(), 2 * perThread);
    // With 2 × 8 = 16 instances, positions must run 0..15 in database order, with no gap or repeat
    // despite the concurrent creation.
    for (int i = 0; i < database.getNumInstances(); ++i)
        EXPECT_EQ (database.getInstance (i)->getPositionIndex(), i);
    for (auto& p : all)
    {
        EXPECT_EQ (p->getGlobalProcessor(), server->getGlobalProcessor());
        EXPECT_TRUE (database.getSortedList().contains (&p->getPluginInstance()));
        // Prepared here so that the four instances that stay can process blocks while the others
        // are deleted.
        p->prepareToPlay (48000.0, 256);
    }

    // An editor of the first instance follows the instance that is about to leave.
    std::unique_ptr<juce::AudioProcessorEditor> editor (all.front()->createEditor());
    auto* selection = dynamic_cast<ZolUserInterface&> (*editor).getSelection();
    ASSERT_NE (selection, nullptr);

    // The fixed seed gives the same leaving order on every run.
    std::mt19937 shuffle (20240611);
    // all[0] is left out of the shuffle because it owns the editor and must stay.
    std::shuffle (all.begin() + 1, all.end(), shuffle);
    selection->setSelectedInstance (&all[1]->getPluginInstance());

    // Twelve leave from two threads in shuffled order while four go on processing.
    Instances leaveA, leaveB, stay;
    for (size_t i = 0; i < all.size(); ++i)
        (i == 0 || i >= 13 ? stay : i % 2 == 1 ? leaveA : leaveB).push_back (std::move (all[i]));

    // Counts the leaving jobs still running; the processing job keeps looping until both have
    // finished.
    std::atomic<int> leaversLeft{2};
    std::vector<std::function<void()>> jobs;
    for (auto* group : {&leaveA, &leaveB})
        jobs.push_back (
            [group, &leaversLeft]
            {
                for (auto& p : *group)
                    p.reset();
                // Decremented only after the whole group is deleted, so processing overlaps every
                // deletion.
                --leaversLeft;
            });
    jobs.push_back (
        [&]
        {
            while (leaversLeft.load() > 0)
                for (auto& p : stay)
                    processSomeBlocks (*p, 1);
        });
    ASSERT_TRUE (runOnThreadsWhileDispatching (std::move (jobs)));

    EXPECT_EQ (selection->getSelectedInstance(), &stay.front()->getPluginInstance());
    ASSERT_EQ (AudioPluginServer::getInstance(), server);
    EXPECT_EQ (server->getNumConnectedInstances(), (int) stay.size());
    ASSERT_EQ (database.getNumInstances(), (int) stay.size());
    // Only strict order is required after removals; the positions need not be renumbered from
    // zero.
    for (int i = 1; i < database.getNumInstances(); ++i)
        EXPECT_LT (database.getInstance (i - 1)->getPositionIndex(),
                   database.getInstance (i)->getPositionIndex());

    // The editor is destroyed before the instances it refers to.
    editor.reset();
    ASSERT_TRUE (runOnThreadsWhileDispatching ({[&] { stay.clear(); }}));
    EXPECT_EQ (AudioPluginServer::getInstance(), nullptr);

    // Alone in its process (a host that sandboxes each plug-in): builds and removes its own server.
    std::unique_ptr<ZolAudioProcessor> alone;
    ASSERT_TRUE (runOnThreadsWhileDispatching ({[&] { alone.reset (ZolAudioProcessor::createInstance()); }}));
    ASSERT_NE (AudioPluginServer::getInstance(), nullptr);
    // A new server numbers its instances from 0 again.
    EXPECT_EQ (alone->getPluginInstance().getPositionIndex(), 0);
    EXPECT_EQ (AudioPluginServer::getInstance()->getNumConnectedInstances(), 1);
    ASSERT_TRUE (runOnThreadsWhileDispatching ({[&] { alone.reset(); }}));
    EXPECT_EQ (AudioPluginServer::getInstance(), nullptr);
}
