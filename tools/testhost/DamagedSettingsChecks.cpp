// A damaged settings file must never block, crash or stall the host: each recipe of
// tests/DamagedSettingsRecipes.h (a pipe, a folder, a device, a 2 GB sparse file, XML nested 30,000 deep,
// 400,000 "&lt;" or a million "&#9;" in one value, 100,000 keys, the compressed form inflating to 1 GB, a
// document type naming /dev/zero, ...) is made at the settings file's path before the format's first
// instance is built, which reads it. The instance must come up and play, the damaged file must lie next
// to its path under ".damaged", as it was, and nothing may be written in its place.
#include "DamagedSettingsRecipes.h"
#include "FaultLimit.h"
#include "TestHost.h"

#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testhost
{
namespace
{
/** Only a reader that waits for a pipe's writer, or one that is not linear, takes this long (counted by
    FaultLimit). */
constexpr auto readerLimit = std::chrono::seconds (60);

std::pair<int, juce::int64> entryAt (const juce::File& f)
{
    struct stat status = {};
    if (::lstat (f.getFullPathName().toRawUTF8(), &status) != 0)
        return {-1, -1};
    return {(int) (status.st_mode & S_IFMT), (juce::int64) status.st_size};
}

void removeEntry (const juce::File& f)
{
    if (f.isDirectory() && !f.isSymbolicLink())
        f.deleteRecursively();
    else
        ::unlink (f.getFullPathName().toRawUTF8());
}

/** While it lives, lets a plug-in blocked in a pipe's open go once the limit has passed: writers come
    and go, so that the check fails instead of hanging the test host. */
class PipeWatch
{
public:
    explicit PipeWatch (const juce::File& pipe)
        : thread (
            [this, pipe]
            {
                std::unique_lock<std::mutex> lock (mutex);
                if (comesWithin (readerLimit,
                                 [&] (int stepMs) {
                                     return condition.wait_for (lock, std::chrono::milliseconds (stepMs),
                                                                [this] { return done; });
                                 }))
                    return;
                expired = true;
                // Again until it is let go: a reader may open the pipe more than once.
                do
                {
                    const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (writer >= 0)
                        ::close (writer);
                } while (!condition.wait_for (lock, std::chrono::milliseconds (50), [this] { return done; }));
            })
    {
    }

    /** True when the limit passed before this was called. */
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            done = true;
        }
        condition.notify_all();
        thread.join();
        return expired;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false, expired = false;
    std::thread thread;
};
} // namespace

static void runDamagedSettingsChecks (Host& host, const juce::PluginDescription& description,
                                      const juce::String& formatName, const Options&)
{
    const auto settings = juce::File ("~/.config/quillon-audio/Lumaris2.settings");
    const auto aside = settings.getSiblingFile (settings.getFileName() + ".damaged");
    settings.getParentDirectory().createDirectory();
    // What the other groups saved is put back afterwards.
    const auto kept = settings.getSiblingFile ("kept-while-damaged-settings-run");
    removeEntry (kept);
    if (entryAt (settings).first != -1)
        settings.moveFileTo (kept);

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    // LUMARIS_DAMAGED_SETTINGS=TEXT: only the recipes whose name holds TEXT (one process a case, to
    // measure one, or to see each on a plug-in that crashes on some).
    const auto only = juce::SystemStats::getEnvironmentVariable ("LUMARIS_DAMAGED_SETTINGS", {});
    for (const auto& recipe : DamagedSettingsRecipes::recipes())
    {
        if (!juce::String (recipe.name).contains (only))
            continue;
        const juce::String what = "[" + formatName + "] damaged settings, " + recipe.name;
        removeEntry (aside);
        if (!recipe.make (settings))
        {
            check (false, what + ": made");
            continue;
        }
        const auto damaged = entryAt (settings);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        PipeWatch watch (settings);
        auto instance = host.create (description, rate, blockSize);
        const bool expired = watch.finish();
        const auto took = juce::Time::getMillisecondCounterHiRes() - start;
        check (instance != nullptr && !expired,
               what + ": the first instance is built (" + juce::String (took, 1) + " ms with the reading)");
        check (entryAt (aside) == damaged && entryAt (settings).first == -1,
               what + ": moved aside as it was, nothing in its place");
        if (instance != nullptr)
        {
            instance->prepareToPlay (rate, blockSize);
            const auto output = render (*instance, makeTestSignal ((int) rate / 2, 7), 2, blockSize);
            bool finite = true;
            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                for (int i = 0; i < output.getNumSamples(); ++i)
                    finite = finite && std::isfinite (output.getSample (ch, i));
            check (finite && output.getMagnitude (0, output.getNumSamples()) > 0.0f, what + ": plays");
            instance->releaseResources();
            instance.reset(); // the last instance: the next case's is built with a fresh read
        }
        removeEntry (aside);
        removeEntry (settings);
    }

    if (entryAt (kept).first != -1)
        kept.moveFileTo (settings);
}

static const CheckRegistration registration (77, "damaged settings", runDamagedSettingsChecks);
} // namespace testhost
