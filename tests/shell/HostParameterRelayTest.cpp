#include "shell/HostParameterRelay.h"

#include "DispatchMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** What a parameter's listener heard, and whether on the message thread. */
struct HeardValues : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float value) override
    {
        values.push_back (value);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void parameterGestureChanged (int, bool) override {}

    std::vector<float> values;
    bool onMessageThread = true;
};
} // namespace

TEST (HostParameterRelay, SetsTheValueAtOnceAndTellsTheListenersOnTheMessageThreadOnce)
{
    juce::AudioParameterFloat gain{"gain", "Gain", 0.0f, 1.0f, 0.5f},
        unchanged{"other", "Other", 0.0f, 1.0f, 0.5f};
    HeardValues heardGain, heardUnchanged;
    gain.addListener (&heardGain);
    unchanged.addListener (&heardUnchanged);
    int toldThroughWrapper = 0;
    {
        HostParameterRelay relay ({&gain, &unchanged},
                                  [&] (juce::AudioProcessorParameter& parameter, float value)
                                  {
                                      ++toldThroughWrapper;
                                      parameter.sendValueChangedMessageToListeners (value);
                                  });

        // A host's audio thread: two points for one parameter, one that changes nothing, two unknown.
        std::thread audio (
            [&relay]
            {
                relay.apply (0, 0.25f);
                relay.apply (0, 0.75f);
                relay.apply (1, 0.5f);
                relay.apply (2, 0.1f);
                relay.apply (-1, 0.1f);
            });
        audio.join();

        EXPECT_EQ (static_cast<juce::AudioProcessorParameter&> (gain).getValue(), 0.75f)
            << "in force before any listener hears of it";
        EXPECT_TRUE (heardGain.values.empty()) << "no listener called on the audio thread";
        ASSERT_TRUE (dispatchMessagesUntil ([&] { return !heardGain.values.empty(); }));
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
    }
    EXPECT_EQ (heardGain.values, std::vector<float> ({0.75f})) << "once, with the value the parameter holds";
    EXPECT_TRUE (heardGain.onMessageThread);
    EXPECT_TRUE (heardUnchanged.values.empty());
    EXPECT_EQ (toldThroughWrapper, 1);
    gain.removeListener (&heardGain);
    unchanged.removeListener (&heardUnchanged);
}
