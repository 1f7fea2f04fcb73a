#include "AssertionCatcher.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <iostream>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // JUCE unloads the X libraries it opened when it shuts down; LeakSanitizer, which looks afterwards,
    // then takes what they still hold in their own globals (cursor and resource caches) for leaks.
    // Held open once more here, they stay loaded until the process ends.
    for (const char* library :
         {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrandr.so.2"})
        dlopen (library, RTLD_LAZY | RTLD_GLOBAL);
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
