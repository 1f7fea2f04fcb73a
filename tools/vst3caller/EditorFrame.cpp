/*
 * Hosts a plug-in's editor view in the host's own embedding window and runs the Linux run loop
 * that the plug-in registers descriptors and timers on. open() creates the view, gives it this
 * frame and attaches it to the window by its X11 id, and close() undoes that. serve() polls the
 * registered descriptors and fires due timers until a deadline, and serveUntilQuiet() repeats
 * short serves until no descriptor is readable. queryInterface hands out the run loop of the frame
 * given at construction, or of this one, so frames sharing one keep their handlers and timers in
 * one place. Nothing is locked, so every call belongs on one thread.
 */
#include "EditorFrame.h"

#include "FaultLimit.h"

#include <algorithm>
#include <poll.h>

namespace vst3caller
{
using namespace Steinberg;

namespace
{
constexpr int windowWidth = 1200, windowHeight = 900;
} // namespace

EditorFrame::EditorFrame (EditorFrame* sharedRunLoop)
    : runLoop (sharedRunLoop != nullptr ? *sharedRunLoop : *this), window (windowWidth, windowHeight)
{
}

EditorFrame::~EditorFrame()
{
    close();
}

bool EditorFrame::open (Vst::IEditController& controller)
{
    // Closing first means a second open() releases the earlier view instead of leaking it.
    close();
    if (!window.isOpen())
        return false;
    view = controller.createView (Vst::ViewType::kEditor);
    if (view == nullptr)
        return false;
    // The frame is set before attached(), so the view can already reach the frame and its run loop
    // while it attaches.
    view->setFrame (this);
    if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
        || view->attached (reinterpret_cast<void*> (window.getId()), kPlatformTypeX11EmbedWindowID)
               != kResultTrue)
    {
        // removed() is skipped because the view never attached; it is only released.
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
        return false;
    }
    return true;
}

void EditorFrame::serve (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
    {
        // A handler may register and unregister descriptors while it runs: serve a copy.
        const auto serving = handlers;
        std::vector<pollfd> fds;
        for (const auto& h : serving)
            fds.push_back ({h.second, POLLIN, 0});
        // The wait is the time left, cut to the nearest timer: 50 ms left and a timer due in 10 ms
        // gives a 10 ms poll. An overdue timer makes it negative, and the clamp to 0 turns the
        // poll into a check.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds> (end - now);
        for (const auto& t : timers)
            wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (t.due - now));
        ::poll (fds.data(), (nfds_t) fds.size(), (int) std::max<std::int64_t> (0, wait.count()));
        // A handler is only called if it is still registered, because an earlier handler in this
        // pass may have unregistered it.
        for (size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0
                && std::find (handlers.begin(), handlers.end(), serving[i]) != handlers.end())
                serving[i].first->onFDIsSet (serving[i].second);

        now = std::chrono::steady_clock::now();
        const auto dueTimers = timers;
        for (const auto& t : dueTimers)
        {
            auto current = std::find_if (timers.begin(), timers.end(),
                                         [&] (const Timer& x) { return x.handler == t.handler; });
            // Timers are looked up again in the live list, so a timer unregistered by an earlier
            // callback is skipped.
            if (current == timers.end() || current->due > now)
                continue;
            // The next due time counts from now rather than from the old due time, so a late timer
            // fires once, not in a burst. An interval of 16 ms checked at 105 ms gives 121 ms.
            current->due = now + current->interval;
            t.handler->onTimer();
        }
    }
}

bool EditorFrame::serveUntilQuiet (std::chrono::milliseconds limit)
{
    FaultLimit quiet (limit);
    while (!quiet.reached())
    {
        std::vector<pollfd> fds;
        for (const auto& h : handlers)
            fds.push_back ({h.second, POLLIN, 0});
        // With no descriptors registered, poll returns 0, so the frame counts as quiet at once.
        if (::poll (fds.data(), (nfds_t) fds.size(), 0) == 0)
            return true;
        serve (std::chrono::milliseconds (1));
    }
    return false;
}

void EditorFrame::close()
{
    if (view == nullptr)
        return;
    view->removed();
    view->setFrame (nullptr);
    view->release();
    view = nullptr;
}

tresult PLUGIN_API EditorFrame::queryInterface (const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }
    // The answer is the shared frame's run loop when one was given, so registrations land on that
    // frame.
    if (offersRunLoop && FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
    {
        *object = static_cast<Linux::IRunLoop*> (&runLoop);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

bool EditorFrame::resize (int width, int height)
{
    ViewRect size (0, 0, width, height);
    return view != nullptr && view->onSize (&size) == kResultTrue;
}

tresult PLUGIN_API EditorFrame::resizeView (IPlugView* resized, ViewRect* newSize)
{
    // The view's own requested size goes back to its onSize; the host's window keeps its size.
    return resized != nullptr && newSize != nullptr ? resized->onSize (newSize) : kInvalidArgument;
}

tresult PLUGIN_API EditorFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handlers.emplace_back (handler, fd);
    return kResultOk;
}

tresult PLUGIN_API EditorFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Every entry for this handler goes, whatever descriptor it was registered with.
    handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                    [handler] (const auto& h) { return h.first == handler; }),
                    handlers.end());
    return kResultOk;
}

tresult PLUGIN_API EditorFrame::registerTimer (Linux::ITimerHandler* handler,
                                               Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;
    // A zero interval is raised to 1 ms, and the first firing comes one interval after
    // registration.
    const auto interval = std::chrono::milliseconds (std::max<Linux::TimerInterval> (1, milliseconds));
    timers.push_back ({handler, interval, std::chrono::steady_clock::now() + interval});
    return kResultOk;
}

tresult PLUGIN_API EditorFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    timers.erase (std::remove_if (timers.begin(), timers.end(),
                                  [handler] (const Timer& t) { return t.handler == handler; }),
                  timers.end());
    return kResultOk;
}
} // namespace vst3caller
