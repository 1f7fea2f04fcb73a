/*
 * Checks HostParameterRelay, which is built over parameters addressed by their index in its list.
 * Values it applies from an audio thread are written straight into the parameter, a value equal to
 * the current one is skipped, and indices outside the list are ignored. No parameter listener
 * hears of these writes, even after queued messages are dispatched.
 */
#include "shell/HostParameterRelay.h"

#include "DispatchMessages.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** A parameter that counts the writes it takes and the values its listeners hear. */
struct CountingParameter : juce::AudioProcessorParameter, juce::AudioProcessorParameter::Listener
{
    // Listens to itself, so heard records what any listener of this parameter would be told.
    CountingParameter() { addListener (this); }
    ~CountingParameter() override { removeListener (this); }

    float getValue() const override { return value; }
    // Counts each direct write, including ones no listener hears.
    void setValue (float newValue) override
    {
        value = newValue;
        ++writes;
    }
    float getDefaultValue() const override { return 0.5f; }
    juce::String getName (int) const override { return "Counting"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText (const juce::String&) const override { return 0.0f; }

    void parameterValueChanged (int, float heardValue) override { heard.push_back (heardValue); }
    void parameterGestureChanged (int, bool) override {}

    float value = 0.5f;
    int writes = 0;
    std::vector<float> heard;
};
} // namespace

TEST (HostParameterRelay, SetsChangedValuesOnTheAudioThreadAndTellsNoListener)
{
    CountingParameter gain, unchanged;
    {
        HostParameterRelay relay ({&gain, &unchanged});

        // A host's audio thread: two points for one parameter, one that changes nothing, two unknown.
        std::thread audio (
            [&relay]
            {
                relay.apply (0, 0.25f);
                relay.apply (0, 0.75f);
                relay.apply (1, 0.5f);
                // Index 2 is past the two-entry list and -1 is before it; both change nothing.
                relay.apply (2, 0.1f);
                relay.apply (-1, 0.1f);
            });
        audio.join();

        EXPECT_EQ (gain.value, 0.75f);
        EXPECT_EQ (gain.writes, 2);
        EXPECT_EQ (unchanged.writes, 0) << "a point equal to the parameter's value is skipped";
        // Runs pending messages while the relay still exists, so a deferred notification would
        // reach heard before the checks.
        ASSERT_TRUE (dispatchMessagesPostedSoFar());
    }
    EXPECT_TRUE (gain.heard.empty()) << "a host's write reaches no listener, then or later";
    EXPECT_TRUE (unchanged.heard.empty());
}
