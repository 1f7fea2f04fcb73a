#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <atomic>

/** Turns every JUCE assertion into a failure of the running test (the library reports them through
    juce::Logger, see LUMARIS_LOG_ASSERTIONS), unless a test said it expects one. Any thread. */
class AssertionCatcher : public juce::Logger
{
public:
    static AssertionCatcher& get()
    {
        static AssertionCatcher catcher;
        return catcher;
    }

    void logMessage (const juce::String& message) override
    {
        if (!message.startsWith ("JUCE Assertion failure"))
            return;
        if (expected.load() > 0)
            ++seenExpected;
        else
            ADD_FAILURE() << message;
    }

    /** While alive, assertions are counted instead of failing the test. */
    struct Expected
    {
        Expected() { ++get().expected; }
        ~Expected() { --get().expected; }
        int seen() const { return get().seenExpected.load() - startCount; }
        const int startCount = get().seenExpected.load();
    };

private:
    std::atomic<int> expected{0}, seenExpected{0};
};
