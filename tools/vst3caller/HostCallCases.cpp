#include "HostCallCases.h"

#include "Check.h"
#include "FaultLimit.h"
#include "PausePoints.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "UiThreadFrame.h"
#include "Watchdog.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h> // last: its macros clash with the SDK's names

namespace vst3caller
{
namespace
{
using namespace Steinberg;
using testhost::check;
using testhost::PausePoints;

// Only a fault reaches these, in the sanitizer build on a loaded machine too: the watchdog's, without
// progress, and below it a wait for what the plug-in's threads should do, so that a check says what
// never came.
constexpr auto watchdogLimit = std::chrono::minutes (5);
constexpr auto waitLimit = std::chrono::minutes (3);
constexpr int waitLimitMs = 3 * 60 * 1000;

bool waitFor (const std::function<bool()>& condition)
{
    return holdsWithin (waitLimit, condition);
}

/** Runs its work as it goes: a host closes its views before it lets the controllers go. */
struct AtScopeEnd
{
    std::function<void()> work;
    ~AtScopeEnd() { work(); }
};

/** One of the host's objects the plug-in calls: what the plug-in holds of it, and its calls, those
    after the host let go of it apart. */
class HostObject
{
public:
    int numHeld() const { return references; }
    int numCalls() const { return calls; }
    int numCallsAfterRetired() const { return lateCalls; }

    /** The host let go of it: no call of the plug-in's may come after. */
    void retire() { retired = true; }

protected:
    uint32 countAddRef() { return (uint32) ++references; }
    uint32 countRelease() { return (uint32) --references; }

    /** Counts a call; false once retired. */
    bool called()
    {
        ++calls;
        if (!retired)
            return true;
        ++lateCalls;
        return false;
    }

private:
    std::atomic<int> references{0}, calls{0}, lateCalls{0};
    std::atomic<bool> retired{false};
};

/** The frame a view is given: passes each resizeView() on to the host's window until retired. */
class CountedFrame : public IPlugFrame, public HostObject
{
public:
    explicit CountedFrame (UiThreadFrame& hostWindow) : window (hostWindow) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        // No IRunLoop, as the window's own frame.
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid)
            || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            addRef();
            *object = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return countAddRef(); }
    uint32 PLUGIN_API release() override { return countRelease(); }

    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        return called() ? window.resizeView (view, newSize) : kResultFalse;
    }

private:
    UiThreadFrame& window;
};

/** A component handler that records the plug-in's calls, made as its host makes them: at once, handed to
    the host's UI thread and waited for (a toolkit's invoke-and-wait), or under the lock the host holds
    across its calls into the plug-in and its UI thread's own work. */
class RecordingHandler : public Vst::IComponentHandler, public Vst::IComponentHandler2, public HostObject
{
public:
    enum class Shape
    {
        atOnce,
        onUiThread,
        underHostLock
    };

    enum class Kind
    {
        begin,
        perform,
        end,
        restart,
        dirty
    };

    struct Call
    {
        Kind kind;
        Vst::ParamID id;
        double value;
    };

    explicit RecordingHandler (Shape handlerShape, UiThreadFrame* hostWindow = nullptr)
        : shape (handlerShape), host (hostWindow)
    {
    }

    /** Calls that came, counted as they come, before the host makes them. */
    int numArrived() const { return arrived; }

    std::vector<Call> callsSince (size_t first) const
    {
        const std::lock_guard<std::mutex> l (recordLock);
        return first < made.size() ? std::vector<Call> (made.begin() + (long) first, made.end())
                                   : std::vector<Call>();
    }

    size_t numMade() const
    {
        const std::lock_guard<std::mutex> l (recordLock);
        return made.size();
    }

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid)
            || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
            *object = static_cast<Vst::IComponentHandler*> (this);
        else if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler2::iid))
            *object = static_cast<Vst::IComponentHandler2*> (this);
        else
            *object = nullptr;
        if (*object == nullptr)
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return countAddRef(); }
    uint32 PLUGIN_API release() override { return countRelease(); }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return make ({Kind::begin, id, 0.0}); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        return make ({Kind::perform, id, value});
    }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return make ({Kind::end, id, 0.0}); }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        return make ({Kind::restart, 0, (double) flags});
    }
    tresult PLUGIN_API setDirty (TBool state) override { return make ({Kind::dirty, 0, (double) state}); }
    tresult PLUGIN_API requestOpenEditor (FIDString) override { return kNotImplemented; }
    tresult PLUGIN_API startGroupEdit() override { return kNotImplemented; }
    tresult PLUGIN_API finishGroupEdit() override { return kNotImplemented; }

private:
    tresult make (const Call& call)
    {
        ++arrived;
        if (!called())
            return kResultFalse;
        const auto record = [this, &call]
        {
            const std::lock_guard<std::mutex> l (recordLock);
            made.push_back (call);
        };
        if (shape == Shape::onUiThread)
        {
            host->onUiThread ([&] (IPlugView*) { record(); });
        }
        else if (shape == Shape::underHostLock)
        {
            const auto held = host->holdHostLock();
            record();
        }
        else
        {
            record();
        }
        return kResultOk;
    }

    const Shape shape;
    UiThreadFrame* const host;
    std::atomic<int> arrived{0};
    mutable std::mutex recordLock;
    std::vector<Call> made;
};

void setScale (IPlugView& view, float scale)
{
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view.queryInterface (IPlugViewContentScaleSupport::iid, reinterpret_cast<void**> (&scaling))
            == kResultOk
        && scaling != nullptr)
    {
        scaling->setContentScaleFactor (scale);
        scaling->release();
    }
}

bool opens (UiThreadFrame& window, RawInstance& instance, IPlugFrame* viewFrame = nullptr)
{
    const bool opened = instance.isValid() && window.open (instance.getController(), viewFrame);
    check (opened && waitFor ([&] { return window.isShowingEditor(); }), "an editor with no run loop opens");
    return opened;
}

/** Once no call of the plug-in's for the host waits or is in progress. */
bool settles (const PausePoints& seams, const std::string& after)
{
    const bool idle = waitFor ([&] { return seams.hostCallsIdle() == 1; });
    check (idle, "the plug-in's calls for the host all made after " + after);
    return idle;
}

/** Whether the calls are one drag of the parameter: its begin, writes rising, its end, and no other
    edit of it among them. */
bool isOneDrag (const std::vector<RecordingHandler::Call>& calls, Vst::ParamID id, int writes,
                std::string& seen)
{
    using Kind = RecordingHandler::Kind;
    std::vector<RecordingHandler::Call> edits;
    std::copy_if (calls.begin(), calls.end(), std::back_inserter (edits),
                  [id] (const RecordingHandler::Call& c)
                  { return c.kind != Kind::restart && c.kind != Kind::dirty && c.id == id; });
    for (const auto& c : edits)
        seen += c.kind == Kind::begin ? "begin " : c.kind == Kind::end ? "end " : "perform ";
    if ((int) edits.size() != writes + 2 || edits.front().kind != Kind::begin
        || edits.back().kind != Kind::end)
        return false;
    for (size_t i = 1; i + 1 < edits.size(); ++i)
        if (edits[i].kind != Kind::perform || (i > 1 && edits[i].value <= edits[i - 1].value))
            return false;
    return true;
}

/** Two editors open with no run loop on the host's one UI thread, each instance's controller given a
    handler in the host's shape (its calls handed to the UI thread and waited for, or made under the
    host's lock, which the UI thread holds across its own work). The UI thread is busy when the message
    thread drags each instance's Output Gain, as the editors' sliders do; once a call of the drags has
    come to a handler, the UI thread makes an instance and changes the first editor's scale, both of
    which wait for the message thread. The handlers' calls leave from the plug-in's call thread, so the
    message thread is free: the instance is made, then the UI thread serves the calls, and each handler
    sees its drag whole and in order. The message thread making the calls itself would wait for the UI
    thread while that thread waits for it: the watchdog ends the case. */
void handlerBesideInstance (const PluginModule& vst3, const PausePoints& seams,
                            UiThreadFrame::Shape windowShape, RecordingHandler::Shape handlerShape)
{
    constexpr int editors = 2, writes = 20;
    testhost::Watchdog watchdog ("a component handler's calls while the host's UI thread makes an instance",
                                 watchdogLimit);
    UiThreadFrame host (windowShape);
    UiThreadFrame second (windowShape, &host);
    UiThreadFrame* windows[editors] = {&host, &second};
    // Before the instances: the controllers let go of them as they go.
    std::vector<std::unique_ptr<RecordingHandler>> handlers;
    std::vector<std::unique_ptr<RawInstance>> instances;
    const AtScopeEnd closing{[&]
                             {
                                 for (auto* window : windows)
                                     window->close();
                                 instances.clear();
                                 settles (seams, "closing");
                             }};
    Vst::ParamID gain = 0;
    for (auto* window : windows)
    {
        handlers.push_back (std::make_unique<RecordingHandler> (handlerShape, &host));
        instances.push_back (std::make_unique<RawInstance> (vst3));
        auto& instance = *instances.back();
        auto* handler = handlers.back().get();
        if (!instance.isValid() || !instance.findParameter (u"Output Gain", gain))
        {
            check (false, "an instance with its Output Gain");
            return;
        }
        host.onUiThread ([&] (IPlugView*) { instance.getController().setComponentHandler (handler); });
        if (!opens (*window, instance))
            return;
    }
    if (!settles (seams, "opening"))
        return;
    watchdog.progress();

    std::vector<size_t> madeBefore;
    int arrivedBefore = 0;
    for (const auto& h : handlers)
    {
        madeBefore.push_back (h->numMade());
        arrivedBefore += h->numArrived();
    }
    const auto arrivedSince = [&]
    {
        int arrived = 0;
        for (const auto& h : handlers)
            arrived += h->numArrived();
        return arrived > arrivedBefore;
    };

    std::atomic<bool> busy{false};
    bool arrivedWhileBusy = false, made = false;
    std::thread uiWork (
        [&]
        {
            host.onUiThread (
                [&] (IPlugView* view)
                {
                    busy = true;
                    arrivedWhileBusy = waitFor (arrivedSince);
                    made = RawInstance (vst3).isValid();
                    if (view != nullptr)
                        setScale (*view, 1.25f);
                });
        });
    const bool begun = waitFor ([&] { return busy.load(); });
    seams.editOutputGain (writes);
    uiWork.join();
    watchdog.progress();
    check (begun && arrivedWhileBusy,
           "a call of the drags came to a handler while the host's UI thread was busy");
    check (made, "the host's UI thread made an instance meanwhile");

    for (size_t i = 0; i < handlers.size(); ++i)
    {
        using Kind = RecordingHandler::Kind;
        const auto& handler = *handlers[i];
        waitFor (
            [&]
            {
                const auto calls = handler.callsSince (madeBefore[i]);
                return std::any_of (calls.begin(), calls.end(),
                                    [gain] (const RecordingHandler::Call& c)
                                    { return c.kind == Kind::end && c.id == gain; });
            });
        std::string seen;
        const bool oneDrag = isOneDrag (handler.callsSince (madeBefore[i]), gain, writes, seen);
        check (oneDrag, "editor " + std::to_string (i + 1) + "'s handler saw begin, "
                            + std::to_string (writes) + " rising performs and end (saw: " + seen + ")");
    }
    settles (seams, "the drags");
    watchdog.progress();
}

enum class DropSite
{
    removed,
    setFrame
};

/** Three editors open with no run loop, each in a window of a host of its own (a UI thread each), each
    view given a frame that counts what the plug-in holds of it. The plug-in's call thread is held before
    it takes a call while a scale change of each editor posts an ask for its window's size, each holding
    its frame. Two of the views are then removed, or given another frame, on their hosts' UI threads at
    once: their asks go with them (the old frames let go of before the host's call returns, and never
    called after), while the third's ask stays and, once the call thread goes on, reaches its frame. */
void viewCallsDropped (const PluginModule& vst3, const PausePoints& seams, DropSite site)
{
    constexpr int views = 3, dropping = 2, kept = dropping;
    const std::string action = site == DropSite::removed ? "removed" : "given another frame";
    testhost::Watchdog watchdog ("asks of views " + action + " while they wait", watchdogLimit);
    // The frames outlive the views, which may hold them until they go.
    std::vector<std::unique_ptr<UiThreadFrame>> windows;
    std::vector<std::unique_ptr<CountedFrame>> frames, nextFrames;
    std::vector<std::unique_ptr<RawInstance>> instances;
    std::vector<IPlugView*> removedViews (dropping, nullptr);
    const AtScopeEnd closing{[&]
                             {
                                 for (int i = 0; i < dropping; ++i)
                                     if (auto* view = removedViews[(size_t) i])
                                         windows[(size_t) i]->onUiThread (
                                             [view] (IPlugView*)
                                             {
                                                 view->setFrame (nullptr);
                                                 view->release();
                                             });
                                 for (auto& window : windows)
                                     window->close();
                                 instances.clear();
                                 settles (seams, "closing");
                             }};
    for (int i = 0; i < views; ++i)
    {
        windows.push_back (std::make_unique<UiThreadFrame> (UiThreadFrame::Shape::serveInside));
        frames.push_back (std::make_unique<CountedFrame> (*windows.back()));
        nextFrames.push_back (std::make_unique<CountedFrame> (*windows.back()));
    }
    for (int i = 0; i < views; ++i)
    {
        instances.push_back (std::make_unique<RawInstance> (vst3));
        if (!opens (*windows[(size_t) i], *instances.back(), frames[(size_t) i].get()))
            return;
    }
    if (!settles (seams, "opening"))
        return;
    watchdog.progress();

    seams.arm (PausePoints::hostCallQueueNext, 1);
    for (auto& window : windows)
        window->onUiThread (
            [] (IPlugView* view)
            {
                if (view != nullptr)
                    setScale (*view, 1.25f);
            });
    const bool held = seams.await (PausePoints::hostCallQueueNext, waitLimitMs) == 1
                      && waitFor (
                          [&] {
                              return std::all_of (frames.begin(), frames.end(),
                                                  [] (const auto& f) { return f->numHeld() > 0; });
                          });
    check (held, "each editor's ask waits, holding its frame, with the call thread held");
    if (!held)
    {
        seams.release();
        return;
    }
    const int keptCalls = frames[kept]->numCalls();

    std::vector<std::thread> hosts;
    for (int i = 0; i < dropping; ++i)
        hosts.emplace_back (
            [&, i]
            {
                auto& window = *windows[(size_t) i];
                window.onUiThread (
                    [&] (IPlugView* view)
                    {
                        if (site == DropSite::setFrame)
                        {
                            view->setFrame (nextFrames[(size_t) i].get());
                            return;
                        }
                        removedViews[(size_t) i] = window.takeView();
                        view->removed();
                    });
            });
    for (auto& h : hosts)
        h.join();
    for (int i = 0; i < dropping; ++i)
    {
        check (frames[(size_t) i]->numHeld() == 0,
               "view " + std::to_string (i + 1) + " " + action + ": its old frame let go of at once ("
                   + std::to_string (frames[(size_t) i]->numHeld()) + " held)");
        frames[(size_t) i]->retire();
    }
    check (frames[kept]->numHeld() > 0, "the kept view's ask still waits");
    watchdog.progress();

    seams.releaseSite (PausePoints::hostCallQueueNext);
    settles (seams, "the call thread went on");
    for (int i = 0; i < dropping; ++i)
        check (frames[(size_t) i]->numCallsAfterRetired() == 0,
               "view " + std::to_string (i + 1) + "'s old frame never called after it was " + action + " ("
                   + std::to_string (frames[(size_t) i]->numCallsAfterRetired()) + " calls)");
    check (frames[kept]->numCalls() > keptCalls, "the kept view's ask reached its frame");

    if (site == DropSite::setFrame)
    {
        for (int i = 0; i < dropping; ++i)
            windows[(size_t) i]->onUiThread (
                [] (IPlugView* view)
                {
                    if (view != nullptr)
                        setScale (*view, 1.0f);
                });
        settles (seams, "the scale changed back");
        for (int i = 0; i < dropping; ++i)
            check (nextFrames[(size_t) i]->numCalls() > 0,
                   "view " + std::to_string (i + 1) + "'s next ask reached its new frame");
    }
    watchdog.progress();
}

/** Three instances, each controller given a handler. The plug-in's call thread is held before it takes
    a call while the message thread marks every project changed, as an edit in an editor does, which posts
    each controller's setDirty() and restartComponent(), each holding its handler. Two controllers are
    then terminated and released on two threads at once: their calls go with them (the handlers let go of
    before terminate() returns, and never called after), while the third's stay and reach it in order. */
void handlerCallsDroppedAtTerminate (const PluginModule& vst3, const PausePoints& seams)
{
    constexpr int controllers = 3, terminating = 2, kept = terminating, postedEach = 2;
    testhost::Watchdog watchdog ("a handler's calls as its controller terminates", watchdogLimit);
    std::vector<std::unique_ptr<RecordingHandler>> handlers;
    std::vector<std::unique_ptr<RawInstance>> instances;
    for (int i = 0; i < controllers; ++i)
    {
        handlers.push_back (std::make_unique<RecordingHandler> (RecordingHandler::Shape::atOnce));
        instances.push_back (std::make_unique<RawInstance> (vst3));
        if (!instances.back()->isValid())
        {
            check (false, "an instance is made");
            return;
        }
        instances.back()->getController().setComponentHandler (handlers.back().get());
    }
    if (!settles (seams, "making the instances"))
        return;
    std::vector<int> installed;
    for (const auto& h : handlers)
        installed.push_back (h->numHeld());
    watchdog.progress();

    seams.arm (PausePoints::hostCallQueueNext, 1);
    seams.markProjectsChanged();
    const bool held = seams.await (PausePoints::hostCallQueueNext, waitLimitMs) == 1
                      && waitFor (
                          [&]
                          {
                              for (size_t i = 0; i < handlers.size(); ++i)
                                  if (handlers[i]->numHeld() < installed[i] + postedEach)
                                      return false;
                              return true;
                          });
    check (held, "each controller's calls wait, holding its handler, with the call thread held");
    if (!held)
    {
        seams.release();
        return;
    }
    const auto keptBefore = handlers[kept]->numMade();

    std::vector<std::thread> hosts;
    for (int i = 0; i < terminating; ++i)
        hosts.emplace_back ([&, i] { instances[(size_t) i]->releaseController(); });
    for (auto& h : hosts)
        h.join();
    for (int i = 0; i < terminating; ++i)
    {
        check (handlers[(size_t) i]->numHeld() == 0,
               "controller " + std::to_string (i + 1) + " terminated: its handler let go of at once ("
                   + std::to_string (handlers[(size_t) i]->numHeld()) + " held)");
        handlers[(size_t) i]->retire();
    }
    watchdog.progress();

    seams.releaseSite (PausePoints::hostCallQueueNext);
    settles (seams, "the call thread went on");
    for (int i = 0; i < terminating; ++i)
        check (handlers[(size_t) i]->numCallsAfterRetired() == 0,
               "controller " + std::to_string (i + 1) + "'s handler never called after terminate() ("
                   + std::to_string (handlers[(size_t) i]->numCallsAfterRetired()) + " calls)");
    using Kind = RecordingHandler::Kind;
    const auto calls = handlers[kept]->callsSince (keptBefore);
    check (calls.size() == postedEach && calls[0].kind == Kind::dirty && calls[0].value == 1.0
               && calls[1].kind == Kind::restart,
           "the kept controller's setDirty (true) then restartComponent() reached its handler ("
               + std::to_string (calls.size()) + " calls)");
    watchdog.progress();
}

struct Case
{
    const char* name;
    std::function<void (const PluginModule&, const PausePoints&)> run;
};

const Case cases[] = {
    {"handler-marshal",
     [] (const PluginModule& vst3, const PausePoints& seams)
     {
         handlerBesideInstance (vst3, seams, UiThreadFrame::Shape::invokeAndWait,
                                RecordingHandler::Shape::onUiThread);
     }},
    {"handler-host-lock",
     [] (const PluginModule& vst3, const PausePoints& seams)
     {
         handlerBesideInstance (vst3, seams, UiThreadFrame::Shape::hostLock,
                                RecordingHandler::Shape::underHostLock);
     }},
    {"dropped-at-removed", [] (const PluginModule& vst3, const PausePoints& seams)
     { viewCallsDropped (vst3, seams, DropSite::removed); }},
    {"dropped-at-set-frame", [] (const PluginModule& vst3, const PausePoints& seams)
     { viewCallsDropped (vst3, seams, DropSite::setFrame); }},
    {"dropped-at-terminate", handlerCallsDroppedAtTerminate},
};
} // namespace

std::string hostCallCaseNames()
{
    std::string names;
    for (const auto& c : cases)
        names += (names.empty() ? "" : " | ") + std::string (c.name);
    return names;
}

int runHostCallCase (const std::string& caseName, const std::string& vst3Bundle)
{
    const auto found = std::find_if (std::begin (cases), std::end (cases),
                                     [&] (const Case& c) { return caseName == c.name; });
    if (found == std::end (cases))
    {
        std::cout << "FAIL: no case " << caseName << " (" << hostCallCaseNames() << ")" << std::endl;
        return 2;
    }
    PluginModule vst3 (vst3Bundle);
    const PausePoints seams (vst3.getLibrary());
    check (vst3.isLoaded() && seams.found(), "the test build of the VST3 loads " + vst3.getError());
    if (!vst3.isLoaded() || !seams.found())
        return 1;
    // The hosts' windows are used on their UI threads and, inside a resizeView(), on the call thread.
    XInitThreads();
    found->run (vst3, seams);
    return testhost::reportChecks();
}
} // namespace vst3caller
