#include "CreationsBesideEditor.h"

#include "Check.h"
#include "Watchdog.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

namespace testhost
{
namespace
{
// No instance made or released for this long is a hang: one takes well under a second, and seconds
// under the sanitizers on two busy cores.
constexpr auto hangLimit = std::chrono::seconds (120);

const CreationRun runs[] = {
    {"one loader beside the UI thread", 1, 12, 0.0, false},
    {"six loaders for a minute beside the UI thread's editors", 6, 0, 60.0, true},
};

/** The order that hung: a loader inside the making of an instance waited for the message thread, this
    thread, to serve it, while this thread made an instance before it served again. The loader waits for
    no message thread now, only for the plug-in's lock while this thread holds it: this thread makes its
    instance once the loader is inside the making or done. */
void makeBesideWaitingLoader (const CreationHost& host, const std::string& name, Watchdog& watchdog)
{
    std::atomic<int> loaderId{0};
    std::atomic<bool> loaderDone{false}, loaderPlayed{false};
    std::thread loader (
        [&]
        {
            loaderId = currentThreadId();
            loaderPlayed = host.makeAndPlay (0, false);
            loaderDone = true;
        });
    while (!loaderDone && !sleepsInLockWait (loaderId))
        std::this_thread::yield();
    const bool waited = !loaderDone;
    const bool playedHere = host.makeAndPlay (1, false);
    watchdog.progress();
    while (!loaderDone)
        host.serve();
    loader.join();
    watchdog.progress();
    check (playedHere && loaderPlayed,
           name + ": an instance made on the UI thread beside a loader making one, and the loader's, play"
               + (waited ? " (the loader waited on a lock)" : ""));
}
} // namespace

const CreationRun* findCreationRun (const std::string& mode)
{
    if (mode == "--creations-beside-editor")
        return &runs[0];
    if (mode == "--creations-stress")
        return &runs[1];
    return nullptr;
}

void makeBesideEditor (const CreationHost& host, const CreationRun& run)
{
    const std::string name = run.name;
    Watchdog watchdog (name + ": no instance made or released", hangLimit);
    makeBesideWaitingLoader (host, name, watchdog);

    std::atomic<int> made{0}, played{0}, madeHere{0}, loadersLeft{run.loaders}, restores{0},
        failedRestores{0};
    std::atomic<bool> done{false}, restorerDone{false};
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (run.seconds);
    const auto makeOne = [&] (int seed, bool editor)
    {
        played += host.makeAndPlay (seed, editor) ? 1 : 0;
        ++made;
        watchdog.progress();
    };

    std::vector<std::thread> loaders;
    for (int l = 0; l < run.loaders; ++l)
        loaders.emplace_back (
            [&, l]
            {
                for (int i = 0; run.instancesPerLoader > 0 ? i < run.instancesPerLoader
                                                           : std::chrono::steady_clock::now() < end;
                     ++i)
                {
                    // JUCE's message thread serves every waiting lock before it returns to the host's
                    // loop: the loaders keep at most two instances each ahead of the UI thread, so that
                    // it makes its share.
                    while (made - madeHere > run.loaders * 2 * (madeHere + 1))
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                    makeOne (l + i, false);
                }
                --loadersLeft;
            });
    std::thread restorer (
        [&]
        {
            for (int i = 0; !done; ++i)
                ++(host.restore (i) ? restores : failedRestores);
            restorerDone = true;
        });

    for (int i = 0; loadersLeft > 0; ++i)
    {
        host.serve();
        makeOne (i, run.editors);
        ++madeHere;
    }
    for (auto& loader : loaders)
        loader.join();
    // A restore waits for the message thread, which this thread is: it serves until the last one ends.
    done = true;
    while (!restorerDone)
        host.serve();
    restorer.join();

    std::cout << "  " << name << ": " << made.load() << " instances made, " << madeHere.load()
              << " of them on the UI thread" << (run.editors ? " with their editors opened" : "") << "; "
              << restores.load() << " states restored beside" << std::endl;
    check (made == played && madeHere > 0 && made > madeHere,
           name + ": every instance made on either thread plays (" + std::to_string (played.load()) + " of "
               + std::to_string (made.load()) + ")");
    check (restores > 0 && failedRestores == 0,
           name + ": every restore beside lands (" + std::to_string (failedRestores.load()) + " failed)");
}
} // namespace testhost
