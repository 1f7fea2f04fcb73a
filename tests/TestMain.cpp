#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // No test may touch the real home: settings and presets of every processor go to a temporary one.
    TemporaryHome home;
    // The test thread is the message thread, so timers and change messages run in dispatchMessagesUntil
    // (DispatchMessages.h).
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
