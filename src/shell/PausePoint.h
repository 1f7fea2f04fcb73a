#pragma once

/** Places in the plug-in's wrappers where a test host can hold one thread, to force an order of
    threads that otherwise comes only by chance. Inert until a caller arms a site: reaching it then
    costs one atomic load.

    A caller that loaded the plug-in's library finds the C functions below with dlsym():
    lumaris_pause_point_arm (site, park) makes the next thread that reaches the site record it and,
    when `park` is set, wait there; lumaris_pause_point_await (site, limitMs) waits until a thread
    has reached the site; lumaris_pause_point_release() lets a parked thread go and disarms every
    site. lumaris_test_mark_projects_changed() does on the calling thread what a user's edit in an
    instance's editor does on the message thread: marks every instance's host project changed, which
    tells the host through updateHostDisplay(); no host call does that. */
namespace PausePoint
{
enum Site : int
{
    /** The VST3 controller is told of a parameter's change, before it reads anything. */
    controllerNotice = 0,
    /** The VST3 controller's terminate() waits for the changes already being told to it. */
    controllerTerminateWaits = 1,
    /** The VST3 controller is told that the processor changed (updateHostDisplay), before it reads
        anything. */
    controllerProcessorChanged = 2,
    /** The VST3 controller's terminate() waits for the processor's host display calls under way. */
    controllerTerminateWaitsForDisplay = 3,
    numSites
};

/** Any thread but the audio thread: returns at once unless the site is armed. */
void reach (Site site) noexcept;
} // namespace PausePoint

extern "C"
{
    __attribute__ ((visibility ("default"))) void lumaris_pause_point_arm (int site, int park);
    __attribute__ ((visibility ("default"))) int lumaris_pause_point_await (int site, int limitMs);
    __attribute__ ((visibility ("default"))) void lumaris_pause_point_release();
    __attribute__ ((visibility ("default"))) void lumaris_test_mark_projects_changed();
}
