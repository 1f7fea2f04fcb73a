#include "EditorFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using EditorThreads = EditorFixture;

// Hosts create and delete instances on threads of their own, holding the message thread meanwhile; the
// open editors hear of it on those threads and change their components there. JUCE's assertions (made
// test failures) catch any component work done without holding the message thread.
TEST_F (EditorThreads, EditorsFollowInstancesCreatedAndDeletedOnHostThreads)
{
    auto& own = addProcessor();
    auto& editor = openEditor (own);
    // On the desktop as in a host: JUCE checks the threads of component changes only there.
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    editor.setVisible (true);
    constexpr int perThread = 6, keptPerThread = 2;

    std::vector<std::unique_ptr<ZolAudioProcessor>> kept[2];
    std::atomic<int> running{2};
    auto host = [&] (int thread)
    {
        std::vector<std::unique_ptr<ZolAudioProcessor>> made;
        for (int i = 0; i < perThread; ++i)
            made.emplace_back (ZolAudioProcessor::createInstance (&ZolUserInterface::create));
        // Delete from the middle and the ends, so that the editors lose instances they show in any place.
        for (int i : {0, 3, 5, 2})
            made[(size_t) i].reset();
        for (auto& p : made)
            if (p != nullptr)
                kept[thread].push_back (std::move (p));
        --running;
    };
    std::thread first (host, 0), second (host, 1);

    // Meanwhile the message thread opens and closes a second editor, as a user clicking through would.
    std::unique_ptr<juce::AudioProcessorEditor> flicker;
    const bool finished = dispatchMessagesUntil (
        [&]
        {
            flicker.reset (flicker == nullptr ? own.createEditor() : nullptr);
            return running.load() == 0;
        });
    first.join();
    second.join();
    ASSERT_TRUE (finished);
    flicker.reset();

    const int expected = 1 + 2 * keptPerThread;
    EXPECT_EQ (AudioPluginServer::getInstance()->getDatabase().getNumInstances(), expected);
    EXPECT_EQ (editor.getGroupManager().getNumInstancesInGroup (1), expected);
    const auto shown = editor.getStagePanel().getShownInstances();
    ASSERT_EQ (shown.size(), expected);
    EXPECT_TRUE (shown.contains (&instanceOf (own)));
    for (auto& list : kept)
        for (auto& p : list)
            EXPECT_TRUE (shown.contains (&p->getPluginInstance()));

    // The last ones leave from a host thread too, while the editor stays open.
    std::atomic<bool> cleared{false};
    std::thread leaver (
        [&]
        {
            for (auto& list : kept)
                list.clear();
            cleared = true;
        });
    const bool left = dispatchMessagesUntil ([&] { return cleared.load(); });
    leaver.join();
    ASSERT_TRUE (left);
    EXPECT_EQ (editor.getStagePanel().getShownInstances(),
               juce::Array<PluginInstance*> ({&instanceOf (own)}));
}
