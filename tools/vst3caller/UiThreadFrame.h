#pragma once

#include "EmbeddingWindow.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vst3caller
{
/** The window of a host that offers the plug-in's view no run loop (JUCE's own message thread then serves
    the editor), owned by the host's UI thread: every call the host makes into the view comes from that
    thread, which serves a queue of work as a toolkit's UI thread does. How a resizeView() made on another
    thread reaches the window is the frame's shape; each is how some hosts do it. */
class UiThreadFrame : public Steinberg::IPlugFrame
{
public:
    enum class Shape
    {
        /** resizeView() hands the size to the UI thread and waits until that thread has resized the window
            and called onSize() (a toolkit's invoke-and-wait). */
        invokeAndWait,
        /** The host holds a lock of its own across every onSize() it makes; resizeView() takes it and
            resizes the window and the view on the calling thread. */
        hostLock,
        /** resizeView() resizes the window and calls onSize() on the calling thread, inside the call (the
            window's own changes one at a time). */
        serveInside,
        /** resizeView() hands the size to the UI thread and returns at once; that thread resizes later. */
        serveLater,
        /** resizeView() refuses every size: the window keeps the host's. */
        refuse
    };

    /** With `host`, the window is another of that frame's host: one UI thread, one host lock. */
    explicit UiThreadFrame (Shape shape, UiThreadFrame* host = nullptr);
    ~UiThreadFrame();

    /** Creates the controller's editor view and attaches it to the window, on the UI thread; false when
        either fails. The view's frame is `viewFrame` (one that passes the calls on to this), or this. */
    bool open (Steinberg::Vst::IEditController& controller, Steinberg::IPlugFrame* viewFrame = nullptr);

    /** Removes and releases the view, on the UI thread. */
    void close();

    /** Runs `task` on the UI thread, holding the host's lock in that shape, and waits for it: with the
        view (null when none is open). */
    void onUiThread (const std::function<void (Steinberg::IPlugView*)>& task);

    /** On the UI thread: the view, which the caller then removes and releases itself; null when none. */
    Steinberg::IPlugView* takeView() { return view.exchange (nullptr); }

    /** The host's lock, held in the hostLock shape (not in the others): what a host holds across its
        calls into the plug-in and its own work on its UI thread, and takes in calls of the plug-in's. */
    std::unique_lock<std::recursive_mutex> holdHostLock();

    /** On the UI thread: `first` (with the view), then at once the host's own size, as one task. */
    void giveRightAfter (const std::function<void (Steinberg::IPlugView&)>& first, int width, int height);

    /** The next resizeView() the plug-in makes is answered by closing the editor (removed, released) on
        the UI thread, as a user closing it meanwhile. */
    void closeAtNextResize() { closeInsideResize = true; }

    /** The window the editor is embedded in. */
    unsigned long getWindowId() const { return window.getId(); }

    /** Whether a view is open in the window. */
    bool hasView() const { return view.load() != nullptr; }

    /** Whether the editor's window is on the screen inside the host's. */
    bool isShowingEditor();

    /** The user resizes the host's window: the UI thread asks the view's checkSizeConstraint(), resizes
        the window, calls onSize() and at once getSize(), as hosts that follow the view's answer do.
        Returns without waiting for it. */
    void resizeFromHost (int width, int height);

    struct Sizes
    {
        Steinberg::ViewRect view;  // what getSize() answers
        Steinberg::ViewRect given; // the size of the last onSize() the host made
    };

    /** Once the UI thread has done all it was given so far: its getSize() and the last size given. */
    Sizes sizesWhenIdle();

    /** Whether a resizeView() is being served now. */
    bool isServingResize() const { return resizesServing > 0; }

    /** How many resizeView() calls the plug-in has made, and how many asked for this size. */
    int numAsked() const;
    int numAsked (int width, int height) const;

    /** The sizes asked for from the `first`th ask on, and the host's sizes given meanwhile, in order. */
    std::string sizesSince (int first) const;

    /** The host's resizes so far, and how many of them getSize() answered right after onSize() with a
        size neither given nor asked for by a resizeView() still in progress then or made since: a host
        then sizes its window back. The first such answer is described in `first`. */
    int numHostResizes() const;
    int numSizedBack (std::string& first) const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* resized,
                                              Steinberg::ViewRect* newSize) override;

private:
    struct Asked
    {
        Steinberg::ViewRect size;
        std::uint64_t from, until; // ticks; until 0 while in progress
    };

    struct HostResize
    {
        Steinberg::ViewRect given, answered;
        std::uint64_t from;
    };

    void run();
    void post (std::function<void()> task);
    void callAndWait (const std::function<void()>& task);
    /** Resizes the window and the view; the caller holds the host's lock in that shape. */
    void give (Steinberg::ViewRect size);
    void closeOnUiThread();

    const Shape shape;
    UiThreadFrame& host; // whose UI thread and lock these are
    testhost::EmbeddingWindow window;
    std::atomic<Steinberg::IPlugView*> view{nullptr};
    std::recursive_mutex hostLock; // the host's own, in that shape
    std::mutex windowLock;         // the window's changes, one at a time
    std::atomic<bool> closeInsideResize{false};

    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> queue;
    bool quitting = false;

    mutable std::mutex recordLock; // the records below, the test's own
    Steinberg::ViewRect given{};
    std::vector<Asked> asked;
    std::vector<HostResize> hostResizes;
    std::atomic<std::uint64_t> ticks{0};
    std::atomic<int> resizesServing{0};

    std::thread uiThread;
};
} // namespace vst3caller
