/*
 * Plays a host window whose UI thread serves a FIFO queue of tasks, and acts as the IPlugFrame
 * through which the plug-in asks for sizes. A frame built without a host owns the thread, the
 * queue and the host lock; frames built with one forward their posts to it and share its lock.
 * Every host call into the view goes through callAndWait, which runs the task in place on the UI
 * thread and otherwise posts it and blocks. resizeView records each ask with tick stamps and
 * serves it by the shape, resizeFromHost records the host's resizes, and the query methods compare
 * the two records under recordLock.
 */
#include "UiThreadFrame.h"

#include <algorithm>

namespace vst3caller
{
using namespace Steinberg;

namespace
{
// The window's starting size, which open() replaces with the view's own size when the view answers
// one.
constexpr int windowWidth = 1200, windowHeight = 900;

bool sameSize (const ViewRect& a, const ViewRect& b)
{
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();
}

std::string text (const ViewRect& r)
{
    return std::to_string (r.getWidth()) + " x " + std::to_string (r.getHeight());
}
} // namespace

UiThreadFrame::UiThreadFrame (Shape frameShape, UiThreadFrame* hostFrame)
    : shape (frameShape), host (hostFrame != nullptr ? *hostFrame : *this), window (windowWidth, windowHeight)
{
    if (&host == this)
        uiThread = std::thread ([this] { run(); });
}

UiThreadFrame::~UiThreadFrame()
{
    // close() runs through the UI thread, so it has to come before that thread is told to quit.
    close();
    if (&host != this)
        return;
    {
        const std::lock_guard<std::mutex> l (queueLock);
        // quitting is set under queueLock so run() can't miss it between its check and its wait.
        quitting = true;
    }
    queueChanged.notify_all();
    uiThread.join();
}

void UiThreadFrame::run()
{
    for (;;)
    {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> l (queueLock);
            queueChanged.wait (l, [this] { return quitting || !queue.empty(); });
            // The thread returns only once the queue is empty, so every task posted before
            // quitting still runs before join() returns.
            if (queue.empty())
                return;
            task = std::move (queue.front());
            queue.pop_front();
        }
        // The task runs outside the lock, so it and other threads can post meanwhile.
        task();
    }
}

void UiThreadFrame::post (std::function<void()> task)
{
    if (&host != this)
    {
        host.post (std::move (task));
        return;
    }
    {
        const std::lock_guard<std::mutex> l (queueLock);
        queue.push_back (std::move (task));
    }
    queueChanged.notify_all();
}

std::unique_lock<std::recursive_mutex> UiThreadFrame::holdHostLock()
{
    // The lock is deferred and taken only in the hostLock shape; otherwise the returned lock owns
    // nothing. The mutex is recursive because resizeView() takes it again when the plug-in calls
    // back from inside a host call that already holds it.
    std::unique_lock<std::recursive_mutex> held (host.hostLock, std::defer_lock);
    if (shape == Shape::hostLock)
        held.lock();
    return held;
}

void UiThreadFrame::callAndWait (const std::function<void()>& task)
{
    // Called back from inside the UI thread's own call into the view: done in place. (The thread's id
    // was set before any task it runs was posted.)
    if (host.uiThread.get_id() == std::this_thread::get_id())
    {
        task();
        return;
    }
    std::mutex doneLock;
    std::condition_variable doneChanged;
    bool done = false;
    post (
        [&]
        {
            task();
            // Notifying while holding doneLock keeps the waiter from returning and destroying
            // doneChanged before notify_all() finishes.
            const std::lock_guard<std::mutex> l (doneLock);
            done = true;
            doneChanged.notify_all();
        });
    std::unique_lock<std::mutex> l (doneLock);
    doneChanged.wait (l, [&] { return done; });
}

bool UiThreadFrame::open (Vst::IEditController& controller, IPlugFrame* viewFrame)
{
    bool opened = false;
    callAndWait (
        [&]
        {
            if (!window.isOpen())
                return;
            const auto held = holdHostLock();
            auto* created = controller.createView (Vst::ViewType::kEditor);
            if (created == nullptr)
                return;
            // As hosts do: the window made at the size the view answers before it is attached.
            ViewRect first;
            // Only a positive size is taken; otherwise the window keeps 1200 x 900 and given is
            // not changed.
            if (created->getSize (&first) == kResultTrue && first.getWidth() > 0 && first.getHeight() > 0)
            {
                window.resize (first.getWidth(), first.getHeight());
                const std::lock_guard<std::mutex> l (recordLock);
                given = first;
            }
            // view is stored before setFrame() and attached(), so a resizeView() made while
            // attaching already passes resizeView()'s check.
            view = created;
            created->setFrame (viewFrame != nullptr ? viewFrame : this);
            opened =
                created->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue
                && created->attached (reinterpret_cast<void*> (window.getId()), kPlatformTypeX11EmbedWindowID)
                       == kResultTrue;
            // On failure the view is unhooked from the frame and released, leaving no view open.
            if (!opened)
            {
                view = nullptr;
                created->setFrame (nullptr);
                created->release();
            }
        });
    return opened;
}

void UiThreadFrame::close()
{
    callAndWait ([this] { closeOnUiThread(); });
}

void UiThreadFrame::closeOnUiThread()
{
    const auto held = holdHostLock();
    // exchange hands the view to one caller only, so a second close, or one after takeView(), does
    // nothing.
    if (auto* closing = view.exchange (nullptr))
    {
        closing->removed();
        closing->setFrame (nullptr);
        closing->release();
    }
}

void UiThreadFrame::onUiThread (const std::function<void (IPlugView*)>& task)
{
    callAndWait (
        [&]
        {
            const auto held = holdHostLock();
            task (view.load());
        });
}

void UiThreadFrame::giveRightAfter (const std::function<void (IPlugView&)>& first, int width, int height)
{
    callAndWait (
        [&]
        {
            auto* current = view.load();
            // A closed view skips both steps. The view is read again after first, since first may
            // have closed or taken it, and then the host's size is not given.
            if (current == nullptr)
                return;
            const auto held = holdHostLock();
            first (*current);
            if (view.load() != nullptr)
                give (ViewRect (0, 0, width, height));
        });
}

bool UiThreadFrame::isShowingEditor()
{
    bool showing = false;
    callAndWait ([&] { showing = view != nullptr && window.hasShownChild(); });
    return showing;
}

void UiThreadFrame::give (ViewRect size)
{
    auto* resized = view.load();
    if (resized == nullptr)
        return;
    // give() can run on the plug-in's thread in the hostLock and serveInside shapes, so windowLock
    // keeps window changes from different threads one at a time. given is recorded only after
    // onSize().
    const std::lock_guard<std::mutex> changing (windowLock);
    window.resize (size.getWidth(), size.getHeight());
    resized->onSize (&size);
    const std::lock_guard<std::mutex> l (recordLock);
    given = size;
}

void UiThreadFrame::resizeFromHost (int width, int height)
{
    post (
        [this, width, height]
        {
            auto* resized = view.load();
            if (resized == nullptr)
                return;
            const auto held = holdHostLock();
            ViewRect size (0, 0, width, height);
            // The host's size may be changed here, and the adjusted one is what the window and the
            // view get: asking for 1000 x 700, a view that answers 1000 x 750 is given 1000 x 750.
            resized->checkSizeConstraint (&size);
            // The tick is taken before give(), so a resizeView() the plug-in makes from inside
            // onSize() gets a later tick and counts as made during this resize.
            const auto from = ++ticks;
            give (size);
            ViewRect answered;
            resized->getSize (&answered);
            const std::lock_guard<std::mutex> l (recordLock);
            hostResizes.push_back ({size, answered, from});
        });
}

UiThreadFrame::Sizes UiThreadFrame::sizesWhenIdle()
{
    Sizes sizes;
    // The queue is FIFO, so this task runs after everything posted earlier, such as serveLater
    // sizes and host resizes.
    callAndWait (
        [&]
        {
            const auto held = holdHostLock();
            if (auto* current = view.load())
                current->getSize (&sizes.view);
            const std::lock_guard<std::mutex> l (recordLock);
            sizes.given = given;
        });
    return sizes;
}

int UiThreadFrame::numAsked() const
{
    const std::lock_guard<std::mutex> l (recordLock);
    return (int) asked.size();
}

int UiThreadFrame::numAsked (int width, int height) const
{
    const std::lock_guard<std::mutex> l (recordLock);
    return (int) std::count_if (asked.begin(), asked.end(),
                                [&] (const Asked& a)
                                { return a.size.getWidth() == width && a.size.getHeight() == height; });
}

std::string UiThreadFrame::sizesSince (int first) const
{
    const std::lock_guard<std::mutex> l (recordLock);
    if (first < 0 || first >= (int) asked.size())
        return "none";
    // With asks stamped 5 and 9 and a host resize stamped 7, the result is "asked A, host H, asked
    // B, ". Host resizes stamped before the first ask are skipped, and those after the last ask
    // are not listed.
    const auto from = asked[(size_t) first].from;
    std::string sizes;
    size_t resize = 0;
    for (size_t i = (size_t) first; i < asked.size(); ++i)
    {
        for (; resize < hostResizes.size() && hostResizes[resize].from < asked[i].from; ++resize)
            if (hostResizes[resize].from > from)
                sizes += "host " + text (hostResizes[resize].given) + ", ";
        sizes += "asked " + text (asked[i].size) + ", ";
    }
    return sizes;
}

int UiThreadFrame::numHostResizes() const
{
    const std::lock_guard<std::mutex> l (recordLock);
    return (int) hostResizes.size();
}

int UiThreadFrame::numSizedBack (std::string& first) const
{
    const std::lock_guard<std::mutex> l (recordLock);
    int count = 0;
    for (const auto& r : hostResizes)
    {
        // E.g. given 800 x 600 but answering 640 x 480 counts, unless an ask for 640 x 480 was
        // still open (until 0) or ended after that resize began.
        if (sameSize (r.answered, r.given))
            continue;
        // The plug-in may answer with a size it is asking for now: the host then serves that next.
        const bool beingAsked =
            std::any_of (asked.begin(), asked.end(),
                         [&] (const Asked& a)
                         { return sameSize (a.size, r.answered) && (a.until == 0 || a.until > r.from); });
        if (beingAsked)
            continue;
        if (count++ == 0)
            first = "onSize " + text (r.given) + ", getSize " + text (r.answered);
    }
    return count;
}

tresult PLUGIN_API UiThreadFrame::queryInterface (const TUID iid, void** object)
{
    // No IRunLoop: the plug-in serves its editor on a thread of its own.
    if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API UiThreadFrame::resizeView (IPlugView* resized, ViewRect* newSize)
{
    // Calls for any view but the open one, including after close, are refused before anything is
    // recorded.
    if (resized == nullptr || newSize == nullptr || resized != view.load())
        return kInvalidArgument;
    size_t index = 0;
    {
        const std::lock_guard<std::mutex> l (recordLock);
        index = asked.size();
        // from is stamped before serving and until after it, so the span covers the whole call,
        // serving done in place included.
        asked.push_back ({*newSize, ++ticks, 0});
    }
    // Counts the calls being served at this moment, for isServingResize().
    ++resizesServing;
    const auto size = *newSize;
    bool accepted = true;
    // exchange clears the request, so only one resizeView() is answered by closing; that ask is
    // refused.
    if (closeInsideResize.exchange (false))
    {
        callAndWait ([this] { closeOnUiThread(); });
        accepted = false;
    }
    else if (shape == Shape::hostLock)
    {
        const std::lock_guard<std::recursive_mutex> held (host.hostLock);
        give (size);
    }
    else if (shape == Shape::invokeAndWait)
    {
        // callAndWait() runs in place when the plug-in calls from the UI thread itself, so a
        // resize made inside onSize() does not wait on its own thread.
        callAndWait ([&] { give (size); });
    }
    else if (shape == Shape::serveInside)
    {
        give (size);
    }
    else if (shape == Shape::serveLater)
    {
        // kResultTrue goes back before the window changes; the size is copied into the task
        // because this call's locals are gone by then.
        post ([this, size] { give (size); });
    }
    else
    {
        accepted = false;
    }
    {
        const std::lock_guard<std::mutex> l (recordLock);
        asked[index].until = ++ticks;
    }
    --resizesServing;
    return accepted ? kResultTrue : kResultFalse;
}
} // namespace vst3caller
