#include "AssertionCatcher.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    TemporaryHome home;
    // The test thread is the message thread: timers, messages and the editors run in its dispatch loops.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (&AssertionCatcher::get());
#if !JUCE_LOG_ASSERTIONS
    std::cout
        << "Note: this build compiles JUCE's assertions out; configure with -DLUMARIS_LOG_ASSERTIONS=ON "
           "(the default of the sanitizer builds) to make them fail the tests.\n";
#endif
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
