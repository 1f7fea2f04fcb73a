// The host's own X error handlers beside the plug-in's editors, and its libraries mapped for good.

#include "Check.h"
#include "Watchdog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <iostream>
#include <link.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "PluginCopies.h" // last: it includes Xlib

namespace vst3caller
{
namespace
{
/** A request on the host's display that fails (on a window it destroyed); its error is read with the
    next reply. */
void makeRequestFail (Display* d)
{
    const auto window = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow (d, window);
    XMapWindow (d, window);
}

/** A request that fails on the host's display, read at once: the handler current then gets the error.
    Whether the host's handler got it once. */
bool failRequestOnHostDisplayOnce (const std::string& when)
{
    auto* d = HostHandlers::hostDisplay;
    makeRequestFail (d);
    HostHandlers::hostCalls = 0;
    const testhost::Watchdog watchdog ("an error on the host's display " + when + " did not return", limit);
    XSync (d, False);
    return HostHandlers::hostCalls == 1;
}

void failRequestOnHostDisplay (const std::string& when)
{
    HostHandlers::reset();
    const bool once = failRequestOnHostDisplayOnce (when);
    testhost::check (once && HostHandlers::hostCallsForOthers == 0,
                     "an error on the host's display " + when + " reaches the host's handler once ("
                         + std::to_string (HostHandlers::hostCalls) + " times, "
                         + std::to_string (HostHandlers::hostCallsForOthers) + " errors of other displays)");
}

/** Two copies of the plug-in's framework in one process, each with its editor open; the only instance of
    the first released, and a new editor of it opened while the other's stays: an error on the host's
    display must reach the host's handler once and return. */
void twoCopies (Plugins& plugins, Format first)
{
    const auto second = first == Format::vst3 ? Format::lv2 : Format::vst3;
    const std::string firstName = nameOf (first), secondName = nameOf (second);
    failRequestOnHostDisplay ("before any editor");
    auto firstEditor = plugins.open (first, firstName + " editor");
    auto secondEditor = plugins.open (second, secondName + " editor");
    failRequestOnHostDisplay ("with both editors open");
    firstEditor.reset();
    failRequestOnHostDisplay ("after " + firstName + " last instance went");
    firstEditor = plugins.open (first, "a new editor of " + firstName);
    failRequestOnHostDisplay ("with " + firstName + " new editor beside " + secondName);
    firstEditor.reset();
    secondEditor.reset();
    failRequestOnHostDisplay ("after both editors");
}

/** A module of the host installs a handler that chains to the one it replaced after the plug-in's editor
    opened; the plug-in's last instance goes and a new editor opens: an error on the host's display must
    reach each handler once, the module's without coming back to it. */
void chainingModule (Plugins& plugins, Format format)
{
    const std::string name = nameOf (format);
    auto editor = plugins.open (format, name + " editor");
    HostHandlers::installModule();
    editor.reset();
    editor = plugins.open (format, "a new editor of " + name);
    failRequestOnHostDisplay ("under the module's handler with the new editor open");
    testhost::check (HostHandlers::moduleCalls == 1 && HostHandlers::moduleReentries == 0,
                     "the module's handler is called once (" + std::to_string (HostHandlers::moduleCalls)
                         + " times, " + std::to_string (HostHandlers::moduleReentries)
                         + " of them from inside)");
    editor.reset();
    failRequestOnHostDisplay ("under the module's handler after the editor");
    testhost::check (HostHandlers::moduleCalls == 1 && HostHandlers::moduleReentries == 0,
                     "and again once after the editor (" + std::to_string (HostHandlers::moduleCalls) + ")");
}

/** The two copies' editors opened, shown and closed with their only instances, round after round, each
    on a thread of its own (its copy then opens and closes its display every round, its traps overlapping
    the other's by chance), while the host's thread makes its own display's requests fail: every error
    must reach the host's handler once, and none of the plug-in's. */
void twoCopiesOnTwoThreads (Plugins& plugins)
{
    constexpr int rounds = 12;
    std::atomic<int> running{2}, shown{0};
    auto roundsOf = [&] (Format format)
    {
        return std::thread (
            [&, format]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    std::unique_ptr<OpenEditor> editor;
                    if (format == Format::vst3)
                        editor = std::make_unique<Vst3Editor> (plugins.vst3);
                    else
                        editor = std::make_unique<Lv2Editor> (plugins.lv2);
                    shown += editor->show() ? 1 : 0;
                }
                --running;
            });
    };
    HostHandlers::reset();
    auto vst3 = roundsOf (Format::vst3), lv2 = roundsOf (Format::lv2);
    int never = 0, more = 0, once = 0;
    while (running > 0)
    {
        failRequestOnHostDisplayOnce ("beside the two copies' threads");
        ++(HostHandlers::hostCalls == 1 ? once : HostHandlers::hostCalls == 0 ? never : more);
    }
    vst3.join();
    lv2.join();
    testhost::check (shown == 2 * rounds, std::to_string (shown.load()) + " of " + std::to_string (2 * rounds)
                                              + " editors shown, on two threads at once");
    testhost::check (never == 0 && more == 0 && once > 0 && HostHandlers::hostCallsForOthers == 0,
                     std::to_string (once) + " errors on the host's display reached its handler once, "
                         + std::to_string (never) + " never, " + std::to_string (more) + " more often, "
                         + std::to_string (HostHandlers::hostCallsForOthers.load())
                         + " errors of other displays reached it");
}

/** What the process writes to stderr (where the plug-in logs) from its making to finish(), kept from the
    terminal. */
class StderrCapture
{
public:
    StderrCapture() : file (std::tmpfile()), saved (file != nullptr ? dup (2) : -1)
    {
        if (file != nullptr)
            dup2 (fileno (file), 2);
    }

    ~StderrCapture() { finish(); }

    /** Puts stderr back and returns what was written meanwhile. */
    std::string finish()
    {
        if (file == nullptr)
            return text;
        std::cerr.flush();
        dup2 (saved, 2);
        close (saved);
        std::rewind (file);
        for (int c = std::fgetc (file); c != EOF; c = std::fgetc (file))
            text += (char) c;
        std::fclose (file);
        file = nullptr;
        return text;
    }

private:
    std::FILE* file;
    int saved;
    std::string text;
};

/** A thread of the host that traps the errors of its own requests, as toolkits and GL drivers do: it
    pushes a handler of its own, makes a request on the host's display fail, reads the error and pops the
    handler it replaced, round after round; with a base handler of the host's it also makes one fail
    between traps. Counts what reached which handler, and every push that found current anything but
    what the host itself had left there. */
class HostTraps
{
public:
    explicit HostTraps (XErrorHandler baseHandler) : base (baseHandler), thread ([this] { run(); }) {}

    ~HostTraps() { stop(); }

    void stop()
    {
        done = true;
        if (thread.joinable())
            thread.join();
    }

    static inline std::atomic<int> trapCalls{0}, trapCallsForOthers{0};
    std::atomic<int> rounds{0}, missedByTrap{0}, missedByBase{0}, foundOther{0};

private:
    static int trap (Display* display, XErrorEvent*)
    {
        ++(display == HostHandlers::hostDisplay ? trapCalls : trapCallsForOthers);
        return 0;
    }

    void run()
    {
        auto* d = HostHandlers::hostDisplay;
        while (!done)
        {
            const auto replaced = XSetErrorHandler (trap);
            foundOther += replaced != base ? 1 : 0;
            trapCalls = 0;
            makeRequestFail (d);
            XSync (d, False);
            missedByTrap += trapCalls != 1 ? 1 : 0;
            XSetErrorHandler (replaced);

            if (base == HostHandlers::host)
            {
                HostHandlers::hostCalls = 0;
                makeRequestFail (d);
                XSync (d, False);
                missedByBase += HostHandlers::hostCalls != 1 ? 1 : 0;
            }
            ++rounds;
        }
    }

    const XErrorHandler base;
    std::atomic<bool> done{false};
    std::thread thread;
};

/** The host's thread traps its own errors while its UI thread resizes the plug-in's editor, and then
    destroys the editor's window under it and resizes on, with no window manager: every error of the
    host's reaches the handler current when it was made, once; none of the plug-in's reaches a handler
    of the host's (with Xlib's default as the base, one would end the process); each push of a trap finds
    current what the host left there, and after the editor nothing of the plug-in's is current. Until the
    window goes, the plug-in makes no request that fails (it logs each error it drops). */
void hostTrapsBesideResizes (Plugins& plugins, Format format, bool withBase)
{
    constexpr int resizes = 150;
    const std::string name = nameOf (format);
    XSetErrorHandler (withBase ? HostHandlers::host : nullptr);
    // What is current now: the host's own, or Xlib's default.
    const auto base = XSetErrorHandler (withBase ? HostHandlers::host : nullptr);
    HostHandlers::reset();
    HostTraps::trapCalls = HostTraps::trapCallsForOthers = 0;
    testhost::Watchdog watchdog ("resizing " + name + " editor beside the host's traps", limit);
    {
        StderrCapture log;
        auto editor = plugins.open (format, name + " editor");
        HostTraps traps (base);
        int resized = 0;
        for (int i = 0; i < 2 * resizes; ++i)
        {
            if (i == resizes)
            {
                const auto logged = log.finish();
                std::cerr << logged;
                testhost::check (logged.find ("X error") == std::string::npos,
                                 name + " editor made no request that failed while open and resized");
                editor->destroyHostWindow();
            }
            resized += editor->resize (900 + 40 * (i % 3), 640 + 30 * (i % 2)) ? 1 : 0;
            editor->serve();
            watchdog.progress();
        }
        traps.stop();
        testhost::check (resized == 2 * resizes, name + " editor took " + std::to_string (resized) + " of "
                                                     + std::to_string (2 * resizes) + " resizes");
        testhost::check (traps.rounds > 0 && traps.missedByTrap == 0 && traps.missedByBase == 0,
                         std::to_string (traps.rounds) + " rounds of the host's traps: "
                             + std::to_string (traps.missedByTrap) + " errors missed their trap's handler, "
                             + std::to_string (traps.missedByBase) + " missed the base handler");
        testhost::check (traps.foundOther == 0, "each trap found current what the host left there ("
                                                    + std::to_string (traps.foundOther)
                                                    + " found another handler)");
    }
    testhost::check (HostTraps::trapCallsForOthers == 0 && HostHandlers::hostCallsForOthers == 0,
                     "no error of another display reached the host's handlers ("
                         + std::to_string (HostTraps::trapCallsForOthers) + " the trap's, "
                         + std::to_string (HostHandlers::hostCallsForOthers) + " the base's)");
    testhost::check (XSetErrorHandler (base) == base, "after the editor the host's handler is current");
}

/** Whether the library holding `symbol` is marked never to be unloaded (DF_1_NODELETE). */
bool isNeverUnloaded (void* symbol)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (symbol == nullptr || dladdr1 (symbol, &info, reinterpret_cast<void**> (&map), RTLD_DL_LINKMAP) == 0
        || map == nullptr)
        return false;
    for (const auto* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry)
        if (entry->d_tag == DT_FLAGS_1)
            return (entry->d_un.d_val & DF_1_NODELETE) != 0;
    return false;
}

/** The plug-in's libraries stay mapped whatever the host unloads: a handler of theirs left under another
    that chains to it must never point into unloaded code. */
void librariesStayMapped (const PluginModule& vst3, Lv2Library& lv2)
{
    struct Library
    {
        const char* name;
        void* symbol;
    };
    const Library libraries[] = {{"the VST3's library", vst3.findSymbol ("GetPluginFactory")},
                                 {"the LV2's library", dlsym (lv2.handle, "lv2_descriptor")}};
    for (const auto& library : libraries)
    {
        Dl_info info{};
        const std::string path = dladdr (library.symbol, &info) != 0 ? info.dli_fname : "";
        testhost::check (isNeverUnloaded (library.symbol),
                         std::string (library.name) + " is linked never to be unloaded");
        // One more reference, dropped: the library must still be there.
        if (void* extra = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
            dlclose (extra);
        void* still = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        testhost::check (still != nullptr, std::string (library.name) + " is mapped after a dlclose");
        if (still != nullptr)
            dlclose (still);
    }
}
} // namespace

const CopiesCases& xErrorCases()
{
    static const CopiesCases cases = {
        {"two-copies-vst3-first", [] (Plugins& p) { twoCopies (p, Format::vst3); }},
        {"two-copies-lv2-first", [] (Plugins& p) { twoCopies (p, Format::lv2); }},
        {"chaining-module-vst3", [] (Plugins& p) { chainingModule (p, Format::vst3); }},
        {"chaining-module-lv2", [] (Plugins& p) { chainingModule (p, Format::lv2); }},
        {"host-traps-vst3", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::vst3, true); },
         HostX::severalThreads},
        {"host-traps-lv2", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::lv2, true); },
         HostX::severalThreads},
        {"host-traps-no-base-vst3", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::vst3, false); },
         HostX::severalThreads},
        {"host-traps-no-base-lv2", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::lv2, false); },
         HostX::severalThreads},
        {"two-copies-two-threads", twoCopiesOnTwoThreads, HostX::severalThreads},
        // The libraries' flags only: no display.
        {"libraries-stay-mapped", [] (Plugins& p) { librariesStayMapped (p.vst3, p.lv2); }, HostX::none},
    };
    return cases;
}
} // namespace vst3caller
