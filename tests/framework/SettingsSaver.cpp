// A settings file's saves in a process of its own, for the tests that need several processes saving one
// file at once, a process killed mid-save, or a library preloaded (tests/framework/FileSystemShim.c).
//
// Usage: lumaris_settings_saver PATH STEP...
//   read                  reads PATH into the settings this program saves
//   set:KEY=VALUE         sets a value in them
//   link:TEXT             makes PATH a link with that text (planted after the read, as while a host runs)
//   save                  saves them; exit status 1 when the save fails
//   descriptors           prints "open descriptors N" (of the first 1024), to tell one a save left open
//   stress:OBJECTS:SAVES  that many more settings of PATH, each on a thread of its own, each saving SAVES
//                         times (0: until the process is killed) with a value of its own; prints
//                         "saved N" after each save, exit status 1 when one failed
// What a refused or failed save logs goes to standard error.
#include "framework/SettingsFile.h"

#include <atomic>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
bool stress (const juce::File& path, int numObjects, int numSaves)
{
    std::atomic<bool> allSaved{true};
    std::mutex printing;
    std::vector<std::thread> savers;
    for (int o = 0; o < numObjects; ++o)
        savers.emplace_back (
            [&, o]
            {
                SettingsFile settings (path, 3000);
                const auto writer = juce::String (::getpid()) + "-" + juce::String (o);
                // Some bulk, so that writing takes a moment and saves overlap.
                settings.getAllProperties().set ("bulk", juce::String::repeatedString ("0123456789", 2000));
                for (int n = 1; numSaves == 0 || n <= numSaves; ++n)
                {
                    settings.getAllProperties().set ("writer", writer);
                    settings.getAllProperties().set ("count", juce::String (n));
                    if (!settings.save())
                        allSaved = false;
                    const std::lock_guard<std::mutex> lock (printing);
                    std::cout << "saved " << n << std::endl;
                }
            });
    for (auto& saver : savers)
        saver.join();
    return allSaved;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: " << argv[0] << " PATH STEP...\n";
        return 2;
    }
    const juce::File path (juce::String::fromUTF8 (argv[1]));
    std::unique_ptr<SettingsFile> settings;
    for (int i = 2; i < argc; ++i)
    {
        const auto step = juce::String::fromUTF8 (argv[i]);
        const auto argument = step.fromFirstOccurrenceOf (":", false, false);
        if (step == "read")
        {
            settings = std::make_unique<SettingsFile> (path, 3000);
        }
        else if (step.startsWith ("set:") && settings != nullptr)
        {
            settings->getAllProperties().set (argument.upToFirstOccurrenceOf ("=", false, false),
                                              argument.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (step.startsWith ("link:"))
        {
            if (::symlink (argument.toRawUTF8(), path.getFullPathName().toRawUTF8()) != 0)
                return 2;
        }
        else if (step == "save" && settings != nullptr)
        {
            if (!settings->save())
                return 1;
            std::cout << "saved" << std::endl;
        }
        else if (step == "descriptors")
        {
            int numOpen = 0;
            for (int d = 0; d < 1024; ++d)
                if (::fcntl (d, F_GETFD) >= 0)
                    ++numOpen;
            std::cout << "open descriptors " << numOpen << std::endl;
        }
        else if (step.startsWith ("stress:"))
        {
            if (!stress (path, argument.getIntValue(),
                         argument.fromFirstOccurrenceOf (":", false, false).getIntValue()))
                return 1;
        }
        else
        {
            std::cerr << "unknown step: " << argv[i] << "\n";
            return 2;
        }
    }
    return 0;
}
