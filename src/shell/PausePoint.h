#pragma once

/** Places in the plug-in's wrappers where a test host holds one thread, to force an order of threads
    that otherwise comes only by chance, and the other hooks tests reach the plug-in through. All of them
    exist only in test builds, where LUMARIS_TEST_SEAMS is 1 (the VST3 the raw caller loads, the unit
    tests): there PausePoint.cpp, the one file that defines them, is compiled in and reach() costs one
    atomic load until a caller arms a site. Everywhere else, the formats a user installs among them,
    reach() is empty, the shared code's hook is left undefined and no C function below exists.

    A caller that loaded the test build's library finds the C functions below with dlsym():
    lumaris_pause_point_arm (site, park) makes the next thread that reaches the site record it and,
    when `park` is set, wait there; lumaris_pause_point_await (site, limitMs) waits until a thread
    has reached the site; lumaris_pause_point_release() lets a parked thread go and disarms every
    site; lumaris_pause_point_release_site (site) lets the thread parked at that one site go and
    disarms it alone. lumaris_test_mark_projects_changed() asks the message thread to do what a
    user's edit in an instance's editor does there: mark every instance's host project changed, which
    tells the host through updateHostDisplay(); no host call does that.
    lumaris_test_mark_projects_changed_wait (limitMs) does the same and waits until the message
    thread has done it: 1 then, 0 past the limit. lumaris_test_host_calls_idle() says whether no call
    for the host waits in HostCallQueue or is in progress (1), so that a caller knows the editor's asks
    have all reached it. lumaris_test_fft_wisdom_import (file) and lumaris_test_fft_wisdom_export (file)
    read and write the plans the library's own FFTW measured (ZolFFT::importWisdom), 1 when done: the
    benchmark's counts compare only with the same plans. lumaris_test_edit_output_gain (writes) asks the
    message thread to do what a drag of each instance's Output Gain slider does: a gesture around that
    many writes, each higher than the last. */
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
    /** A VST3 component being destroyed has let its message thread go and not yet its JUCE initialiser. */
    componentMessageThreadReleased = 4,
    /** LV2 cleanup(): the instance has left the processor's listeners, its parameter storage not yet
        (a member destroyed right before the storage). */
    lv2InstanceLeft = 5,
    /** The LV2 parameter storage is told that the processor changed (updateHostDisplay), the listener
        already taken from the processor's list. */
    lv2StorageProcessorChanged = 6,
    /** The LV2 parameter storage, leaving the processor's listeners, waits for the host display calls
        under way. */
    lv2StorageWaitsForDisplay = 7,
    /** The LV2 parameter storage has left the processor's listeners and goes. */
    lv2StorageGone = 8,
    /** HostCallQueue's thread is about to take the next call: what is posted stays pending while it is
        held here. */
    hostCallQueueNext = 9,
    /** HostCallQueue's thread found the queue empty and has not yet marked itself idle: a post now finds
        it serving. */
    hostCallQueueFoundEmpty = 10,
    numSites
};

#if LUMARIS_TEST_SEAMS
/** Any thread but the audio thread: returns at once unless the site is armed. */
void reach (Site site) noexcept;
#else
inline void reach (Site) noexcept {}
#endif

/** reach() for the shared code, which is compiled once for every build: test builds define the hook
    (as reach itself), every other build leaves it an undefined weak symbol, and nothing is called. */
extern void (*sharedCodeHook) (Site) __attribute__ ((weak, visibility ("hidden")));

inline void reachFromSharedCode (Site site) noexcept
{
    if (&sharedCodeHook != nullptr && sharedCodeHook != nullptr)
        sharedCodeHook (site);
}

/** A member that reaches `site` when it is destroyed: a place in a class's destruction between the
    members declared before and after it. Empty, and nothing outside the test builds. */
template <Site site>
struct ReachedOnDestruction
{
    ~ReachedOnDestruction() { reach (site); }
};
} // namespace PausePoint

#if LUMARIS_TEST_SEAMS
extern "C"
{
    __attribute__ ((visibility ("default"))) void lumaris_pause_point_arm (int site, int park);
    __attribute__ ((visibility ("default"))) int lumaris_pause_point_await (int site, int limitMs);
    __attribute__ ((visibility ("default"))) void lumaris_pause_point_release();
    __attribute__ ((visibility ("default"))) void lumaris_pause_point_release_site (int site);
    __attribute__ ((visibility ("default"))) void lumaris_test_mark_projects_changed();
    __attribute__ ((visibility ("default"))) int lumaris_test_mark_projects_changed_wait (int limitMs);
    __attribute__ ((visibility ("default"))) int lumaris_test_host_calls_idle();
    __attribute__ ((visibility ("default"))) int lumaris_test_fft_wisdom_import (const char* file);
    __attribute__ ((visibility ("default"))) int lumaris_test_fft_wisdom_export (const char* file);
    __attribute__ ((visibility ("default"))) void lumaris_test_edit_output_gain (int writes);
}
#endif
