#pragma once

#include "FaultLimit.h"

#include <chrono>

#include <dlfcn.h>

namespace testhost
{
/** The pause points and test functions of the plug-in's test build (src/shell/PausePoint.h), found in
    its library as loaded by dlopen(); null where the library is not a test build. */
struct PausePoints
{
    /** The sites, numbered as src/shell/PausePoint.h numbers them. */
    enum Site : int
    {
        controllerNotice = 0,
        controllerTerminateWaits = 1,
        controllerProcessorChanged = 2,
        controllerTerminateWaitsForDisplay = 3,
        componentMessageThreadReleased = 4,
        lv2InstanceLeft = 5,
        lv2StorageProcessorChanged = 6,
        lv2StorageWaitsForDisplay = 7,
        lv2StorageGone = 8,
        hostCallQueueNext = 9,
        hostCallQueueFoundEmpty = 10
    };

    explicit PausePoints (void* library)
        : arm (find<void (int, int)> (library, "lumaris_pause_point_arm")),
          await (find<int (int, int)> (library, "lumaris_pause_point_await")),
          release (find<void()> (library, "lumaris_pause_point_release")),
          releaseSite (find<void (int)> (library, "lumaris_pause_point_release_site")),
          markProjectsChanged (find<void()> (library, "lumaris_test_mark_projects_changed")),
          hostCallsIdle (find<int()> (library, "lumaris_test_host_calls_idle")),
          editOutputGain (find<void (int)> (library, "lumaris_test_edit_output_gain"))
    {
    }

    bool found() const
    {
        return arm != nullptr && await != nullptr && release != nullptr && releaseSite != nullptr
               && markProjectsChanged != nullptr && hostCallsIdle != nullptr && editOutputGain != nullptr;
    }

    /** Whether a thread has reached the site, or reaches it within the limit (counted by FaultLimit: only
        a thread that never comes takes that long, on a loaded machine too). */
    bool reaches (int site, std::chrono::milliseconds limit) const
    {
        return comesWithin (limit, [&] (int stepMs) { return await (site, stepMs) != 0; });
    }

    void (*const arm) (int site, int park);
    int (*const await) (int site, int limitMs);
    void (*const release)();
    void (*const releaseSite) (int site);
    /** Has the message thread do what an edit in each instance's editor does there: tell the host
        through updateHostDisplay(). Returns at once. */
    void (*const markProjectsChanged)();
    /** 1 when no call of the plug-in's for the host waits or is in progress. */
    int (*const hostCallsIdle)();
    /** Has the message thread do what a drag of each instance's Output Gain slider does: a gesture
        around `writes` writes, each higher than the last. Returns at once. */
    void (*const editOutputGain) (int writes);

private:
    template <typename Function>
    static Function* find (void* library, const char* name)
    {
        return library != nullptr ? reinterpret_cast<Function*> (dlsym (library, name)) : nullptr;
    }
};
} // namespace testhost
