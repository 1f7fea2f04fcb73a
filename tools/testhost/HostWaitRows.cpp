#include "HostWaitRows.h"

#include "Check.h"
#include "FaultLimit.h"
#include "PluginChunk.h"
#include "Watchdog.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include <X11/Xlib.h> // last: its macros clash with other names
#include <X11/extensions/XTest.h>

#include "EditorOnScreen.h" // with Xlib

extern char** environ;

namespace testhost
{
namespace
{
constexpr int numRounds = 2;
constexpr int workedSlot = 2;
// No step and next to no processor time for this long is a hang: the rows' threads then all wait.
constexpr auto hangStretch = std::chrono::seconds (120);
// What the editors show after a step: only a fault takes this long, the sanitizer build on a loaded machine
// seconds.
constexpr auto showLimit = std::chrono::minutes (5);

/** The editors a row's UI thread serves, and whether the last one is being dragged. */
struct EditorSetup
{
    const char* name;
    int editors;
    bool dragged;
};

const EditorSetup editorSetups[] = {{"no_editor", 0, false},
                                    {"one_editor", 1, false},
                                    {"one_editor_dragged", 1, true},
                                    {"two_editors", 2, false},
                                    {"two_editors_dragged", 2, true}};

struct WorkName
{
    HostWork work;
    const char* name;
};

const WorkName works[] = {{HostWork::dispose, "dispose"},
                          {HostWork::make, "make"},
                          {HostWork::restore, "restore"},
                          {HostWork::prepare, "prepare"},
                          {HostWork::write, "write"}};

const char* const formats[] = {"vst3", "lv2"};

struct NamedRow
{
    std::string name;
    HostWaitRow row;
};

/** The table: every format, work and editor setup. */
std::vector<NamedRow> allRows()
{
    std::vector<NamedRow> rows;
    for (const auto* format : formats)
        for (const auto& work : works)
            for (const auto& setup : editorSetups)
                rows.push_back ({std::string (work.name) + "_" + setup.name,
                                 {format, work.work, setup.editors, setup.dragged}});
    return rows;
}

/** The host's other thread (its audio callback, a loader): runs what the UI thread hands it, one task at a
    time, holding no lock while it runs. */
class OtherHostThread
{
public:
    OtherHostThread() : thread ([this] { run(); }) {}

    ~OtherHostThread()
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            quitting = true;
        }
        changed.notify_all();
        thread.join();
    }

    /** Hands `task` over and waits for its end without serving anything, as a host's UI thread waits for
        its audio callback to take a message, or for a loader. */
    void runAndWait (std::function<void()> task)
    {
        std::unique_lock<std::mutex> l (lock);
        const auto ticket = hand (std::move (task));
        changed.wait (l, [&] { return finished >= ticket; });
    }

    /** Hands `task` over and serves meanwhile, until it has ended. */
    void runServing (std::function<void()> task, const std::function<void()>& serve)
    {
        std::unique_lock<std::mutex> l (lock);
        const auto ticket = hand (std::move (task));
        while (!changed.wait_for (l, std::chrono::milliseconds (1), [&] { return finished >= ticket; }))
        {
            l.unlock();
            serve();
            l.lock();
        }
    }

private:
    /** Under the lock. */
    std::uint64_t hand (std::function<void()> task)
    {
        pending = std::move (task);
        changed.notify_all();
        return ++handed;
    }

    void run()
    {
        std::unique_lock<std::mutex> l (lock);
        for (;;)
        {
            changed.wait (l, [&] { return quitting || pending != nullptr; });
            if (quitting)
                return;
            auto task = std::move (pending);
            pending = nullptr;
            l.unlock();
            task();
            l.lock();
            ++finished;
            changed.notify_all();
        }
    }

    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> pending;
    std::uint64_t handed = 0, finished = 0;
    bool quitting = false;
    std::thread thread;
};

using Bounds = ScreenBounds;

/** The user's pointer, moved and pressed on the host's display through XTest, as real input. */
class Pointer
{
public:
    Pointer() : display (XOpenDisplay (nullptr)) {}

    ~Pointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    /** Where the editor embedded in the host's window lies on the screen. */
    std::optional<Bounds> editorIn (unsigned long hostWindow) const
    {
        return editorOnScreen (display, hostWindow);
    }

    /** Puts the host's window above the others, so that the pointer meets its editor. */
    void raise (unsigned long hostWindow)
    {
        XRaiseWindow (display, hostWindow);
        XSync (display, False);
    }

    void moveTo (int x, int y)
    {
        XTestFakeMotionEvent (display, -1, x, y, CurrentTime);
        XSync (display, False);
    }

    void press (bool down)
    {
        XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
        XSync (display, False);
    }

    /** A pixel sideways, and back at the next call. JUCE reads its X events only when its connection has
        something new to read: events a reply read in meanwhile wait in Xlib's queue until the next one
        arrives, as the user's next move would bring it. Sideways leaves a vertical fader's value alone. */
    void nudge()
    {
        XTestFakeRelativeMotionEvent (display, nudgeDirection, 0, CurrentTime);
        XSync (display, False);
        nudgeDirection = -nudgeDirection;
    }

private:
    Display* display;
    int nudgeDirection = 1;
};

/** Runs a program and waits for it to end; its processor time counts as the row's progress. Its exit
    status, or -1 when it could not start. */
int runTool (const std::vector<std::string>& arguments, Watchdog& watchdog)
{
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    pid_t child = 0;
    if (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    auto used = processorTime (child);
    for (;;)
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        if (const auto now = processorTime (child); now > used)
        {
            used = now;
            watchdog.progress();
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20)); // a poll for the child's end
    }
}

/** Where the output level fader lies in an editor of this size, from the snapshot tool's layout of the
    same editor (where scripts aim the real pointer too). */
std::optional<Bounds> outputFader (const std::string& tool, int width, int height, Watchdog& watchdog)
{
    const juce::TemporaryFile picture (".png"), layout (".json");
    const int status = runTool ({tool, "--groups", "1", "--editor", "0", "--size",
                                 std::to_string (width) + "x" + std::to_string (height), "--out",
                                 picture.getFile().getFullPathName().toStdString(), "--layout",
                                 layout.getFile().getFullPathName().toStdString()},
                                watchdog);
    const auto fader = juce::JSON::parse (layout.getFile())["controls"]["output.fader"];
    if (status != 0 || !fader.isArray() || fader.size() != 4)
        return std::nullopt;
    return Bounds{fader[0], fader[1], fader[2], fader[3]};
}

/** The row as the UI thread runs it. */
class RowRun
{
public:
    RowRun (HostWaitHost& h, const HostWaitRow& r, std::string t, std::string tool)
        : host (h), row (r), tag (std::move (t)), snapshotTool (std::move (tool)),
          watchdog ((tag + "no step of the host's threads").toStdString(), hangStretch,
                    Watchdog::Judge::stepsOrProcessorTime)
    {
    }

    void run()
    {
        if (!setUp())
            return;
        for (int round = 1; round <= numRounds; ++round)
            runRound (round);
        host.closeEditors();
        for (int slot = 0; slot < HostWaitHost::numSlots; ++slot)
            host.dispose (slot);
    }

private:
    /** The UI thread makes the instances it shows, as a host makes one for a track (slot 0 also when no
        editor is open), and opens their editors. */
    bool setUp()
    {
        bool made = true;
        for (int slot = 0; slot < std::max (1, row.editors); ++slot)
            made = host.make (slot) && made;
        bool opened = made;
        for (int slot = 0; opened && slot < row.editors; ++slot)
            opened = host.openEditor (slot);
        const bool ready = opened && serveUntil ([&] { return editorsShow(); });
        check (ready, tag + "the UI thread makes its instances and shows " + juce::String (row.editors)
                          + " editors");
        watchdog.progress();
        if (ready && row.dragged)
            return findFader();
        return ready;
    }

    bool findFader()
    {
        const int slot = draggedSlot();
        std::optional<Bounds> editor;
        if (pointer.isOpen())
        {
            pointer.raise (host.hostWindow (slot));
            editor = pointer.editorIn (host.hostWindow (slot));
        }
        const auto inEditor =
            editor ? outputFader (snapshotTool, editor->width, editor->height, watchdog) : std::nullopt;
        check (inEditor.has_value(),
               tag + "the snapshot tool gives the output fader's place in an editor of "
                   + (editor ? juce::String (editor->width) + " x " + juce::String (editor->height)
                             : juce::String ("no size")));
        if (inEditor)
            fader =
                Bounds{editor->x + inEditor->x, editor->y + inEditor->y, inEditor->width, inEditor->height};
        watchdog.progress();
        return inEditor.has_value();
    }

    void runRound (int round)
    {
        const auto roundTag = tag + "round " + juce::String (round) + ": ";
        bool ready = true;
        juce::MemoryBlock state;
        const double level = -12.0 + 3.0 * round;
        other.runServing ([&] { ready = prepareWork (state, level); }, [&] { host.serve(); });
        check (ready, roundTag + "the other thread readies the work while the UI thread serves");
        watchdog.progress();
        if (!ready)
            return;

        std::optional<double> dragSeen;
        if (row.dragged)
            dragSeen = beginDrag (roundTag, round);

        // As a host's UI thread waiting for its audio callback or a loader: nothing is served meanwhile.
        bool worked = false;
        other.runAndWait ([&] { worked = work (state, round); });
        watchdog.progress();
        check (worked,
               roundTag + "the other thread's work ends and succeeds while the UI thread waits for it");

        const bool shown = serveUntil ([&] { return editorsShow(); });
        check (shown, roundTag + "every editor still shows after the wait");
        if (dragSeen)
            finishDrag (roundTag, *dragSeen);

        bool after = false;
        other.runServing ([&] { after = checkAfterWork (level); }, [&] { host.serve(); });
        check (after, roundTag + afterWhat());
        watchdog.progress();
    }

    /** On the other thread, while the UI thread serves. */
    bool prepareWork (juce::MemoryBlock& state, double level)
    {
        switch (row.work)
        {
        case HostWork::make:
            return true;
        case HostWork::dispose:
            return host.make (workedSlot);
        case HostWork::restore:
            state = host.make (workedSlot) ? withLevel (host.save (workedSlot), level) : juce::MemoryBlock();
            return !state.isEmpty();
        case HostWork::prepare:
            if (!host.make (workedSlot))
                return false;
            host.unprepare (workedSlot);
            return true;
        case HostWork::write:
            return host.make (workedSlot) && host.prepare (workedSlot);
        }
        return false;
    }

    /** On the other thread, while the UI thread waits for it. */
    bool work (const juce::MemoryBlock& state, int round)
    {
        switch (row.work)
        {
        case HostWork::dispose:
            host.dispose (workedSlot);
            return true;
        case HostWork::make:
            return host.make (workedSlot);
        case HostWork::restore:
            return host.restore (workedSlot, state);
        case HostWork::prepare:
            return host.prepare (workedSlot);
        case HostWork::write:
            return host.play (workedSlot, round);
        }
        return false;
    }

    /** On the other thread, while the UI thread serves: nothing the work did is lost. */
    bool checkAfterWork (double level)
    {
        bool good = true;
        switch (row.work)
        {
        case HostWork::dispose:
            break;
        case HostWork::make:
        case HostWork::prepare:
            good = host.prepare (workedSlot) && host.play (workedSlot, 1);
            break;
        case HostWork::restore:
            good = std::abs (levelOf (host.save (workedSlot)) - level) < 1.0e-3;
            break;
        case HostWork::write:
            good = host.play (workedSlot, 2);
            break;
        }
        host.dispose (workedSlot);
        return good;
    }

    juce::String afterWhat() const
    {
        switch (row.work)
        {
        case HostWork::dispose:
            return "the instance is gone";
        case HostWork::make:
            return "the instance made plays";
        case HostWork::restore:
            return "the restored Output Gain holds";
        case HostWork::prepare:
            return "the prepared instance plays";
        case HostWork::write:
            return "the instance written plays on";
        }
        return {};
    }

    /** Presses the output fader of the last editor and drags it down until the instance's Output Gain has
        moved, then moves on, unread: those moves come in while the UI thread waits. The level seen. Each
        round presses lower down, so that no two presses make a double click (which resets the fader). */
    std::optional<double> beginDrag (const juce::String& roundTag, int round)
    {
        const int slot = draggedSlot();
        const double before = levelOf (host.save (slot));
        dragStep = std::max (2, (fader.height - faderTextBox) / 16);
        dragX = fader.x + fader.width / 2;
        dragY = fader.y + (fader.height - faderTextBox) / 3 + (round - 1) * 5 * dragStep;
        pointer.moveTo (dragX, dragY - 1);
        pointer.moveTo (dragX, dragY);
        pointer.press (true);
        dragY += dragStep;
        pointer.moveTo (dragX, dragY);
        double seen = before;
        const bool moved = serveUntil (
            [&]
            {
                seen = levelOf (host.save (slot));
                return std::isfinite (seen) && seen != before;
            },
            true);
        check (moved, roundTag + "the editor's output fader held by the pointer moves Output Gain ("
                          + juce::String (before) + " dB)");
        watchdog.progress();
        for (int i = 0; i < 2; ++i)
        {
            dragY += dragStep;
            pointer.moveTo (dragX, dragY);
        }
        if (!moved)
            return std::nullopt;
        return seen;
    }

    /** The moves made before the wait reach the fader after it, the drag goes on, and the fader is let go. */
    void finishDrag (const juce::String& roundTag, double seen)
    {
        const int slot = draggedSlot();
        double now = seen;
        const bool wentOn = serveUntil (
            [&]
            {
                now = levelOf (host.save (slot));
                return now < seen;
            },
            true);
        dragY += dragStep;
        pointer.moveTo (dragX, dragY);
        pointer.press (false);
        check (wentOn, roundTag + "the drag goes on after the wait: Output Gain " + juce::String (seen)
                           + " dB before it, " + juce::String (now) + " dB after");
        watchdog.progress();
    }

    /** Serves the editors until the condition holds, within a limit only a fault reaches; with `nudged`,
        nudges the pointer now and then meanwhile. */
    bool serveUntil (const std::function<bool()>& condition, bool nudged = false)
    {
        constexpr int servesPerNudge = 20;
        FaultLimit within (showLimit);
        for (int serves = 1; !condition(); ++serves)
        {
            if (within.reached())
                return false;
            host.serve();
            if (nudged && serves % servesPerNudge == 0)
                pointer.nudge();
        }
        return true;
    }

    bool editorsShow()
    {
        for (int slot = 0; slot < row.editors; ++slot)
            if (!host.isShowingEditor (slot))
                return false;
        return true;
    }

    int draggedSlot() const { return row.editors - 1; }

    static double levelOf (const juce::MemoryBlock& chunk)
    {
        Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        if (!splitChunk (chunk, instanceBlock, groupBlock, rest))
            return std::numeric_limits<double>::quiet_NaN();
        const auto value = blockValue (instanceBlock, fourCC ("PiOG"));
        return value.isVoid() ? std::numeric_limits<double>::quiet_NaN() : (double) value;
    }

    static juce::MemoryBlock withLevel (const juce::MemoryBlock& chunk, double decibels)
    {
        Block instanceBlock, groupBlock;
        juce::MemoryBlock rest;
        if (!splitChunk (chunk, instanceBlock, groupBlock, rest))
            return {};
        setBlockValue (instanceBlock, fourCC ("PiOG"), decibels);
        return joinChunk (instanceBlock, groupBlock, rest);
    }

    static constexpr int faderTextBox = 20; // the value's box under a fader's track

    HostWaitHost& host;
    const HostWaitRow row;
    const juce::String tag;
    const std::string snapshotTool;
    Watchdog watchdog;
    OtherHostThread other;
    Pointer pointer;
    Bounds fader;
    int dragX = 0, dragY = 0, dragStep = 0;
};
} // namespace

std::string hostWaitRowNames (const std::string& format)
{
    std::string names;
    for (const auto& r : allRows())
        if (r.row.format == format)
            names += (names.empty() ? "" : " | ") + r.name;
    return names;
}

bool runHostWaitRow (HostWaitHost& host, const std::string& format, const std::string& name,
                     const std::string& snapshotTool)
{
    for (const auto& r : allRows())
        if (r.row.format == format && r.name == name)
        {
            std::cout << "  the host's UI thread, serving " << r.row.editors << " editors"
                      << (r.row.dragged ? " (the last one dragged)" : "")
                      << ", waits for its other thread to " << name.substr (0, name.find ('_')) << std::endl;
            RowRun (host, r.row, "[" + format + " " + name + "] ", snapshotTool).run();
            return true;
        }
    return false;
}
} // namespace testhost
