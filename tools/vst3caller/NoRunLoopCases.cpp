#include "NoRunLoopCases.h"

#include "Check.h"
#include "FaultLimit.h"
#include "PausePoints.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "UiThreadFrame.h"
#include "Watchdog.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include "PluginCopies.h" // after the SDK's headers: it includes Xlib

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include <X11/Xlib.h> // last: its macros clash with the SDK's names
#include <X11/extensions/XTest.h>

#include "EditorOnScreen.h" // with Xlib

namespace vst3caller
{
namespace
{
using namespace Steinberg;
using testhost::editorOnScreen;
using testhost::ScreenBounds;

Display* hostDisplay = nullptr;   // the host's own connection: where it looks and moves
int (*hostCallsIdle)() = nullptr; // the test build's: no call for the host waiting

/** What resizes the editor besides the host, with real input on the editor's window. */
enum class ResizeDrive
{
    corner,     // dragged by the resize corner at its bottom right
    sizeButtons // the SCREEN SIZE buttons, each clicked once
};

void movePointer (Display* d, int x, int y)
{
    XTestFakeMotionEvent (d, -1, x, y, CurrentTime);
    XSync (d, False);
}

void pressButton (Display* d, bool down)
{
    XTestFakeButtonEvent (d, 1, down ? True : False, CurrentTime);
    XSync (d, False);
}

/** Waits for the condition, polling; false at the limit, which only a fault reaches. With `nudge`, calls
    it now and then meanwhile. */
bool waitFor (const std::function<bool()>& condition, const std::function<void()>& nudge = {})
{
    constexpr auto settleLimit = std::chrono::seconds (20); // below the watchdog's, to say what differed
    constexpr int pollsPerNudge = 50;
    FaultLimit settle (settleLimit);
    for (int polls = 1; !condition(); ++polls)
    {
        if (settle.reached())
            return false;
        if (nudge && polls % pollsPerNudge == 0)
            nudge();
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

/** Moves the pointer by a pixel, and back at the next call. JUCE reads its X events only when its
    connection has something new to read: events that a reply read in meanwhile (a resize handed to the
    message thread asks the server for the window's place) wait in Xlib's queue until the next one
    arrives, as the user's next move would bring it. */
void nudgePointer (Display* d)
{
    static int direction = 1;
    XTestFakeRelativeMotionEvent (d, direction, 0, CurrentTime);
    XSync (d, False);
    direction = -direction;
}

std::string sizeText (int width, int height)
{
    return std::to_string (width) + " x " + std::to_string (height);
}

/** Waits until the host's last size, the view's getSize() and the editor's window agree, nothing of the
    plug-in's asked for being served; then checks that they do. */
void checkSettled (UiThreadFrame& frame, Display* d, const std::string& after)
{
    UiThreadFrame::Sizes sizes;
    std::optional<ScreenBounds> shown;
    const bool agreed = waitFor (
        [&]
        {
            sizes = frame.sizesWhenIdle();
            shown = editorOnScreen (d, frame.getWindowId());
            const int w = sizes.given.getWidth(), h = sizes.given.getHeight();
            return hostCallsIdle() == 1 && !frame.isServingResize() && sizes.view.getWidth() == w
                   && sizes.view.getHeight() == h && shown && shown->width == w && shown->height == h;
        });
    testhost::check (agreed, "after " + after + " the view's getSize ("
                                 + sizeText (sizes.view.getWidth(), sizes.view.getHeight())
                                 + ") and its window ("
                                 + (shown ? sizeText (shown->width, shown->height) : "none")
                                 + ") agree with the size the host gave last ("
                                 + sizeText (sizes.given.getWidth(), sizes.given.getHeight()) + ")");
}

/** An editor attached by a host that offers no run loop, with no window manager, so that JUCE's own
    message thread serves it: resized by real input on its window (dragged by its corner, or by each
    SCREEN SIZE button) while the host's UI thread resizes its window too. Every resize of the editor's
    own reaches the host's resizeView() from the message thread, which the frame's shape serves on the UI
    thread or under the host's lock. After each, getSize() agrees with the last size given, the window
    has it, and no answer of getSize() right after the host's onSize() would size the window back.
    Nothing may hang (the watchdog prints every thread's stack). */
void resizesWithNoRunLoop (const PluginModule& vst3, UiThreadFrame::Shape shape, ResizeDrive drive)
{
    testhost::Watchdog watchdog ("resizing an editor with no run loop beside the host's resizes", limit);
    auto* d = hostDisplay;
    RawInstance instance (vst3);
    UiThreadFrame frame (shape);
    const bool opened = instance.isValid() && frame.open (instance.getController());
    testhost::check (opened && waitFor ([&] { return frame.isShowingEditor(); }),
                     "the editor with no run loop opens and shows");
    if (!opened)
        return;
    checkSettled (frame, d, "opening");
    watchdog.progress();

    // The editor's sizes step by 50 between 1000 x 700 and 1600 x 1000; the SCREEN SIZE buttons' are
    // S, M, L, XL; the toolbar puts them, 25 pixels each, 160 from its right end, 20 inside the editor's,
    // 56 from its top.
    struct Step
    {
        const char* what;
        int width, height, button;
    };
    const Step cornerSteps[] = {{"a drag by the corner to 1100 x 750", 1100, 750, -1},
                                {"a drag by the corner to 1500 x 950", 1500, 950, -1},
                                {"a drag by the corner to 1000 x 700", 1000, 700, -1},
                                {"a drag by the corner to 1600 x 1000", 1600, 1000, -1}};
    // Each button gives a width other than the one before, so that every click resizes.
    const Step buttonSteps[] = {{"a click on S", 1200, 700, 0},
                                {"a click on L", 1500, 900, 2},
                                {"a click on M", 1350, 800, 1},
                                {"a click on XL", 1600, 1000, 3}};
    const auto& steps = drive == ResizeDrive::corner ? cornerSteps : buttonSteps;
    constexpr int cornerInset = 5, buttonsFromRight = 20 + 160, buttonSize = 25, buttonsTop = 56;
    constexpr int motions = 8, hostResizesAtOnce = 6;
    // The host's resizes come in bursts, as a window manager's configure events do while the user drags
    // the host's window's edge, two sizes in turn.
    const auto resizeFromHost = [&] (int width, int height, int otherWidth, int otherHeight)
    {
        for (int i = 0; i < hostResizesAtOnce; ++i)
            frame.resizeFromHost (i % 2 == 0 ? otherWidth : width, i % 2 == 0 ? otherHeight : height);
    };

    for (const auto& step : steps)
    {
        const auto at = editorOnScreen (d, frame.getWindowId());
        if (!at)
        {
            testhost::check (false, std::string ("the editor's window is there before ") + step.what);
            break;
        }
        const int askedBefore = frame.numAsked(), targetBefore = frame.numAsked (step.width, step.height);
        bool begun = true;
        if (drive == ResizeDrive::corner)
        {
            // The corner snaps to steps of 50: aimed mid-step.
            const int fromX = at->x + at->width - cornerInset, fromY = at->y + at->height - cornerInset;
            const int dx = step.width - at->width + 25, dy = step.height - at->height + 25;
            movePointer (d, fromX - 1, fromY - 1);
            movePointer (d, fromX, fromY);
            pressButton (d, true);
            movePointer (d, fromX + dx / 2, fromY + dy / 2);
            // The host resizes only once the drag holds the corner, else its size would move the corner
            // from under the press.
            begun = waitFor ([&] { return frame.numAsked() > askedBefore; }, [d] { nudgePointer (d); });
            for (int i = motions / 2 + 1; i <= motions; ++i)
            {
                resizeFromHost (1150 + 100 * (i % 2), 800 + 50 * (i % 2), 1200, 750);
                movePointer (d, fromX + dx * i / motions, fromY + dy * i / motions);
            }
            pressButton (d, false);
        }
        else
        {
            // The host changes only the height meanwhile, so that the buttons stay where they are, and ends
            // at a height no button gives: whichever of the host's size and the click's comes last, the
            // next click changes the size.
            const int x = at->x + at->width - buttonsFromRight + buttonSize * step.button + buttonSize / 2;
            const int y = at->y + buttonsTop + buttonSize / 2;
            const int otherHeight = at->height == 1000 ? 950 : at->height + 50;
            movePointer (d, x - 3, y - 3);
            movePointer (d, x, y);
            pressButton (d, true);
            resizeFromHost (at->width, otherHeight, at->width, at->height);
            pressButton (d, false);
            resizeFromHost (at->width, otherHeight, at->width, at->height);
        }
        const bool asked =
            begun
            && waitFor ([&] { return frame.numAsked (step.width, step.height) > targetBefore; },
                        [d] { nudgePointer (d); });
        testhost::check (asked,
                         std::string (step.what) + " asks the host for " + sizeText (step.width, step.height)
                             + (asked ? "" : " (asked meanwhile: " + frame.sizesSince (askedBefore) + ")"));
        checkSettled (frame, d, step.what + std::string (" with the host resizing too"));
        watchdog.progress();
    }

    std::string first;
    const int sizedBack = frame.numSizedBack (first);
    testhost::check (sizedBack == 0 && frame.numHostResizes() > 0,
                     std::to_string (sizedBack) + " of " + std::to_string (frame.numHostResizes())
                         + " host resizes answered by getSize, right after onSize, with a size the host would"
                           " size its window back to"
                         + (first.empty() ? "" : " (first: " + first + ")"));
    frame.close();
}

bool opens (UiThreadFrame& frame, RawInstance& instance, const std::string& what)
{
    const bool opened = instance.isValid() && frame.open (instance.getController());
    testhost::check (opened && waitFor ([&] { return frame.isShowingEditor(); }), what + " opens and shows");
    return opened;
}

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

using Shape = UiThreadFrame::Shape;

/** Two editors opened back to back on the host's one UI thread (a session restored with both open). */
void twoEditors (const PluginModule& vst3, Shape shape)
{
    RawInstance first (vst3), second (vst3);
    UiThreadFrame firstFrame (shape);
    UiThreadFrame secondFrame (shape, &firstFrame);
    if (opens (firstFrame, first, "the first editor") && opens (secondFrame, second, "the second editor"))
    {
        checkSettled (firstFrame, hostDisplay, "two editors opened back to back (the first)");
        checkSettled (secondFrame, hostDisplay, "two editors opened back to back (the second)");
    }
}

/** An editor opened, and at once an instance made on the same UI thread. */
void editorThenInstance (const PluginModule& vst3, Shape shape)
{
    RawInstance instance (vst3);
    UiThreadFrame frame (shape);
    bool made = false;
    frame.onUiThread (
        [&] (IPlugView*)
        {
            if (frame.open (instance.getController()))
                made = RawInstance (vst3).isValid();
        });
    testhost::check (made, "an instance made on the UI thread right after it opened an editor");
    checkSettled (frame, hostDisplay, "an editor then an instance");
}

/** Twenty editors opened and closed in turn: each view asked for at once after the last one closed
    gets one. With `inOneTask`, attached and at once removed and released in one task of the UI thread. */
void openAndClose (const PluginModule& vst3, Shape shape, bool inOneTask)
{
    constexpr int rounds = 20;
    RawInstance instance (vst3);
    UiThreadFrame frame (shape);
    int opened = 0;
    for (int round = 0; round < rounds; ++round)
    {
        frame.onUiThread (
            [&] (IPlugView*)
            {
                opened += frame.open (instance.getController()) ? 1 : 0;
                if (inOneTask)
                    frame.close();
            });
        if (!inOneTask)
            frame.close();
    }
    testhost::check (opened == rounds,
                     std::to_string (opened) + " of " + std::to_string (rounds)
                         + (inOneTask ? " editors attached, then at once removed and released"
                                      : " views made at the first ask right after the last closed"));
}

/** The host's own size right after attached(), after a scale change and after a re-attach. */
void hostSizeAfter (const PluginModule& vst3, Shape shape)
{
    RawInstance instance (vst3);
    UiThreadFrame frame (shape);
    bool opened = false;
    frame.onUiThread (
        [&] (IPlugView*)
        {
            opened = frame.open (instance.getController());
            if (opened)
                frame.giveRightAfter ([] (IPlugView&) {}, 1200, 700);
        });
    testhost::check (opened, "the editor opens");
    if (!opened)
        return;
    checkSettled (frame, hostDisplay, "the host's size right after attached()");

    frame.giveRightAfter ([] (IPlugView& view) { setScale (view, 1.25f); }, 1500, 1000);
    checkSettled (frame, hostDisplay, "the host's size right after a scale change");
    frame.giveRightAfter ([] (IPlugView& view) { setScale (view, 1.0f); }, 1300, 750);
    checkSettled (frame, hostDisplay, "the host's size right after the scale went back");

    const auto window = frame.getWindowId();
    frame.giveRightAfter (
        [window] (IPlugView& view)
        {
            view.removed();
            view.attached (reinterpret_cast<void*> (window), kPlatformTypeX11EmbedWindowID);
        },
        1400, 850);
    checkSettled (frame, hostDisplay, "the host's size right after a re-attach");
}

/** The user closes the editor while the host serves the editor's own resize. */
void closedInsideResize (const PluginModule& vst3, Shape shape)
{
    RawInstance instance (vst3);
    UiThreadFrame frame (shape);
    if (!opens (frame, instance, "the editor"))
        return;
    frame.closeAtNextResize();
    frame.onUiThread (
        [] (IPlugView* view)
        {
            if (view != nullptr)
                setScale (*view, 1.25f);
        });
    testhost::check (waitFor ([&] { return !frame.hasView(); }),
                     "the editor closed by the host inside the resize it asked for");
    testhost::check (opens (frame, instance, "a new editor after that"),
                     "the instance opens an editor again");
}

struct HostShape
{
    const char* name;
    Shape shape;
};

const HostShape shapes[] = {{"serve-inside", Shape::serveInside},
                            {"serve-later", Shape::serveLater},
                            {"refuse", Shape::refuse},
                            {"marshal", Shape::invokeAndWait},
                            {"host-lock", Shape::hostLock}};

struct Scenario
{
    const char* name;
    std::function<void (const PluginModule&, Shape)> run;
    bool needsResizes = false; // only for hosts that take the editor's sizes
};

const Scenario scenarios[] = {
    {"two editors opened back to back", twoEditors},
    {"an editor then an instance", editorThenInstance},
    {"a view at once after the last closed",
     [] (const PluginModule& vst3, Shape shape) { openAndClose (vst3, shape, false); }},
    {"the host's size after attach, scale change and re-attach", hostSizeAfter},
    {"the editor closed inside its own resize", closedInsideResize},
    {"attached, then at once removed and released",
     [] (const PluginModule& vst3, Shape shape) { openAndClose (vst3, shape, true); }},
    {"the corner dragged while the host resizes",
     [] (const PluginModule& vst3, Shape shape) { resizesWithNoRunLoop (vst3, shape, ResizeDrive::corner); },
     true},
    {"each SCREEN SIZE button while the host resizes",
     [] (const PluginModule& vst3, Shape shape)
     { resizesWithNoRunLoop (vst3, shape, ResizeDrive::sizeButtons); },
     true},
};

/** An editor attached by a host that offers no run loop, with no window manager, opened, shown and
    closed round after round while another thread makes and releases instances: the plug-in's own
    thread serves the editor while the host's thread attaches it, both calling on the plug-in's display.
    Nothing may hang (the watchdog prints every thread's stack). */
void besideInstances (const PluginModule& vst3)
{
    constexpr int rounds = 12;
    testhost::Watchdog watchdog ("an editor with no run loop beside instances made and released", limit);
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::thread beside (
        [&]
        {
            while (!done)
                made += RawInstance (vst3).isValid() ? 1 : 0;
        });
    int shown = 0;
    for (int round = 0; round < rounds; ++round)
    {
        shown += Vst3Editor (vst3, false).show() ? 1 : 0;
        watchdog.progress();
    }
    done = true;
    beside.join();
    testhost::check (shown == rounds, std::to_string (shown) + " of " + std::to_string (rounds)
                                          + " editors with no run loop shown");
    testhost::check (made > 0, std::to_string (made.load()) + " instances made and released beside them");
}

/** A case of its own, with whichever bundle it is given: it needs none of the test build's seams, and its
    host sets X up as the X error cases' does. */
constexpr const char* besideInstancesName = "beside-instances";

int runBesideInstances (const std::string& vst3Bundle)
{
    PluginModule vst3 (vst3Bundle);
    testhost::check (vst3.isLoaded(), "the VST3 loads " + vst3.getError());
    if (!vst3.isLoaded() || !openHostDisplay (true))
        return 1;
    besideInstances (vst3);
    return testhost::reportChecks();
}
} // namespace

std::string noRunLoopHostNames()
{
    std::string names;
    for (const auto& s : shapes)
        names += std::string (s.name) + " | ";
    return names + besideInstancesName;
}

int runNoRunLoopCases (const std::string& hostName, const std::string& vst3Bundle)
{
    if (hostName == besideInstancesName)
        return runBesideInstances (vst3Bundle);
    const HostShape* host = nullptr;
    for (const auto& s : shapes)
        if (hostName == s.name)
            host = &s;
    if (host == nullptr)
    {
        std::cout << "FAIL: no host " << hostName << " (" << noRunLoopHostNames() << ")" << std::endl;
        return 2;
    }
    PluginModule vst3 (vst3Bundle);
    const testhost::PausePoints seams (vst3.getLibrary());
    testhost::check (vst3.isLoaded() && seams.found(), "the test build of the VST3 loads " + vst3.getError());
    if (!vst3.isLoaded() || !seams.found())
        return 1;
    hostCallsIdle = seams.hostCallsIdle;
    // The host uses X on several threads (its UI thread, the test's input).
    XInitThreads();
    hostDisplay = XOpenDisplay (nullptr);
    if (hostDisplay == nullptr)
    {
        std::cout << "FAIL: no X display" << std::endl;
        return 1;
    }
    for (const auto& scenario : scenarios)
    {
        if (scenario.needsResizes && host->shape == Shape::refuse)
            continue;
        std::cout << "-- " << scenario.name << std::endl;
        // The resize cases keep a watchdog of their own, marking progress step by step.
        std::optional<testhost::Watchdog> watchdog;
        if (!scenario.needsResizes)
            watchdog.emplace (std::string (scenario.name) + " with a host that has no run loop (" + host->name
                                  + ")",
                              limit);
        scenario.run (vst3, host->shape);
    }
    return testhost::reportChecks();
}
} // namespace vst3caller
