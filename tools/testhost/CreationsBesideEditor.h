#pragma once

#include <functional>
#include <string>

namespace testhost
{
/** How a host's threads make instances beside its UI thread. */
struct CreationRun
{
    const char* name;
    int loaders;
    int instancesPerLoader; ///< 0: each loader goes on for `seconds`
    double seconds;
    bool editors; ///< the UI thread also opens and closes an editor on each instance it makes
};

/** The run a caller's mode names: --creations-beside-editor (one loader, a dozen instances) or
    --creations-stress (six loaders for a minute, the UI thread opening editors too); null for others. */
const CreationRun* findCreationRun (const std::string& mode);

/** What a format's caller does for the run, once an instance shows its editor on the calling thread
    (the host's UI thread, which JUCE then takes for its message thread). */
struct CreationHost
{
    /** Makes an instance, plays a block in it and releases it; on the UI thread with `editor` set, opens
        and closes its editor before the release. Whether it was made and played (and its editor opened).
        Any thread. */
    std::function<bool (int seed, bool editor)> makeAndPlay;
    /** Serves the open editor for a moment, on the UI thread. */
    std::function<void()> serve;
    /** Restores a state into an instance made for it; whether the restore landed. A host thread. */
    std::function<bool (int round)> restore;
};

/** Loader threads make instances, play a block in each and release them, while the calling thread
    makes, plays and releases instances too between serving its editor, and a host thread restores
    states into another instance. Every instance made must play and every restore land; a thread that
    never comes back is reported by the watchdog with every thread's stack and ends the caller. */
void makeBesideEditor (const CreationHost& host, const CreationRun& run);
} // namespace testhost
