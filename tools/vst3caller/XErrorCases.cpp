#include "XErrorCases.h"

#include "Check.h"
#include "EditorFrame.h"
#include "Lv2Library.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "RawLv2Editor.h"
#include "RawLv2Instance.h"
#include "Watchdog.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <link.h>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h> // last: its macros clash with the SDK's and JUCE's names
#include <X11/extensions/XShm.h>

namespace vst3caller
{
namespace
{
constexpr auto limit = std::chrono::minutes (1); // only a fault takes that long

/** The host's own handlers: one installed before any plug-in, for the display the host opened for its
    own windows, and one a module of the host installs later that keeps its own display's errors and
    passes any other display's to the handler it replaced, as the plug-in's used to. Both count. */
struct HostHandlers
{
    static inline Display* hostDisplay = nullptr;
    static inline Display* moduleDisplay = nullptr;
    static inline XErrorHandler moduleReplaced = nullptr;
    // Other threads' displays may call the host's handler too.
    static inline std::atomic<int> hostCalls{0}, hostCallsForOthers{0}, moduleCalls{0}, moduleReentries{0};
    static inline int moduleDepth = 0;

    static int host (Display* display, XErrorEvent*)
    {
        ++(display == hostDisplay ? hostCalls : hostCallsForOthers);
        return 0;
    }

    static int module (Display* display, XErrorEvent* event)
    {
        ++moduleCalls;
        // An error that comes back here would recurse until the stack runs out: counted and ended.
        if (moduleDepth > 0)
        {
            ++moduleReentries;
            return 0;
        }
        ++moduleDepth;
        if (display != moduleDisplay && moduleReplaced != nullptr)
            moduleReplaced (display, event);
        --moduleDepth;
        return 0;
    }

    static void installModule()
    {
        moduleDisplay = XOpenDisplay (nullptr);
        moduleReplaced = XSetErrorHandler (module);
    }

    static void reset() { hostCalls = hostCallsForOthers = moduleCalls = moduleReentries = 0; }
};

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

/** An open editor of one instance, of either format; closed and released with it. */
class OpenEditor
{
public:
    virtual ~OpenEditor() = default;
    virtual bool isShowing() const = 0;
    virtual void serve() = 0;
    /** Resizes the editor as the host's window would; false when it refuses. */
    virtual bool resize (int width, int height) = 0;
    /** Destroys the host's window with the editor's inside it, the editor left open. */
    virtual void destroyHostWindow() = 0;

    /** Serves the editor until it is on the screen, within the limit. */
    bool show()
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!isShowing() && std::chrono::steady_clock::now() < end)
            serve();
        return isShowing();
    }
};

class Vst3Editor : public OpenEditor
{
public:
    /** With no run loop, the frame offers the view none and serve() serves nothing: the plug-in's own
        thread serves the editor. */
    explicit Vst3Editor (const PluginModule& module, bool withRunLoop = true)
        : instance (module), withRunLoop (withRunLoop)
    {
        if (!withRunLoop)
            frame.offerNoRunLoop();
        opened = instance.isValid() && frame.open (instance.getController());
    }

    bool isShowing() const override { return opened && frame.isShowingEditor(); }
    void serve() override
    {
        if (withRunLoop)
            frame.serve (std::chrono::milliseconds (1));
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    bool resize (int width, int height) override { return frame.resize (width, height); }
    void destroyHostWindow() override { frame.destroyWindow(); }

private:
    RawInstance instance; // released after the frame closed the view, as hosts do
    EditorFrame frame;
    bool withRunLoop;
    bool opened = false;
};

using lv2caller::Lv2Library;

class Lv2Editor : public OpenEditor
{
public:
    explicit Lv2Editor (Lv2Library& library)
        : instance (*library.descriptor, library.uridMap, library.ports, library.bundle.c_str(), 48000.0,
                    512),
          editor (library.handle, *library.descriptor, library.bundle.c_str(), instance.getHandle(),
                  library.uridMap)
    {
    }

    bool isShowing() const override { return editor.isOpen() && editor.isShowingEditor(); }
    void serve() override { editor.serve (std::chrono::milliseconds (1)); }
    bool resize (int width, int height) override { return editor.resize (width, height); }
    void destroyHostWindow() override { editor.destroyWindow(); }

private:
    lv2caller::RawLv2Instance instance; // cleaned up after the editor, as hosts do
    lv2caller::RawLv2Editor editor;
};

enum class Format
{
    vst3,
    lv2
};

struct Plugins
{
    const PluginModule& vst3;
    Lv2Library& lv2;

    std::unique_ptr<OpenEditor> open (Format format, const std::string& what)
    {
        std::unique_ptr<OpenEditor> editor;
        if (format == Format::vst3)
            editor = std::make_unique<Vst3Editor> (vst3);
        else
            editor = std::make_unique<Lv2Editor> (lv2);
        testhost::check (editor->show(), what + " opens and shows");
        return editor;
    }
};

const char* nameOf (Format format)
{
    return format == Format::vst3 ? "the VST3's" : "the LV2's";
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

/** An instance of one copy made and released: its copy starts JUCE, and with it its display, and at the
    release tears it down again. Whether it was made. */
bool makeAndRelease (Plugins& plugins, Format format)
{
    if (format == Format::vst3)
        return RawInstance (plugins.vst3).isValid();
    return lv2caller::RawLv2Instance (*plugins.lv2.descriptor, plugins.lv2.uridMap, plugins.lv2.ports,
                                      plugins.lv2.bundle.c_str(), 48000.0, 512)
        .isValid();
}

/** The process's connections to the X server, whoever opened them, by their sockets' inodes: a
    connection's socket has the server's socket as its peer. */
std::set<ino_t> xConnections()
{
    std::set<ino_t> found;
    DIR* fds = opendir ("/proc/self/fd");
    if (fds == nullptr)
        return found;
    while (const auto* entry = readdir (fds))
    {
        const int fd = std::atoi (entry->d_name);
        struct stat info;
        sockaddr_un peer{};
        socklen_t length = sizeof (peer);
        if (entry->d_name[0] == '.' || fd == dirfd (fds) || fstat (fd, &info) != 0 || !S_ISSOCK (info.st_mode)
            || getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0
            || peer.sun_family != AF_UNIX || length <= offsetof (sockaddr_un, sun_path))
            continue;
        // Abstract or in the file system, the server's socket is named /tmp/.X11-unix/X<display>.
        const std::string path (peer.sun_path, length - offsetof (sockaddr_un, sun_path));
        if (path.find ("/.X11-unix/X") != std::string::npos)
            found.insert (info.st_ino);
    }
    closedir (fds);
    return found;
}

/** Each copy opens its display once and keeps it while the library is loaded: a display of the
    plug-in's that closed could empty libXext's lists under another user registering one. Each copy's
    only instance made and released leaves one connection more open, and later rounds of both open or
    close none. */
void displayKept (Plugins& plugins)
{
    auto kept = xConnections();
    testhost::check (!kept.empty(), "the host's own display is found among the process's sockets");
    for (const auto format : {Format::vst3, Format::lv2})
    {
        const bool made = makeAndRelease (plugins, format);
        const auto now = xConnections();
        const bool keepsEarlier = std::includes (now.begin(), now.end(), kept.begin(), kept.end());
        testhost::check (
            made && keepsEarlier && now.size() == kept.size() + 1,
            std::string (nameOf (format)) + " display is still open after its only instance is released ("
                + std::to_string (now.size()) + " connections, " + std::to_string (kept.size()) + " before)");
        kept = now;
    }
    constexpr int rounds = 4;
    int same = 0;
    for (int round = 0; round < rounds; ++round)
        for (const auto format : {Format::vst3, Format::lv2})
            same += makeAndRelease (plugins, format) && xConnections() == kept ? 1 : 0;
    testhost::check (same == 2 * rounds, "the same displays after " + std::to_string (same) + " of "
                                             + std::to_string (2 * rounds) + " more instances released");
}

/** The process's child processes, running or exited and not yet waited for. */
int childProcesses()
{
    int count = 0;
    const auto self = getpid();
    DIR* processes = opendir ("/proc");
    if (processes == nullptr)
        return -1;
    while (const auto* entry = readdir (processes))
    {
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;
        // pid (name) state ppid ...: the name may hold spaces and parentheses.
        const auto nameEnd = std::getline (stat, line) ? line.rfind (')') : std::string::npos;
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream rest (line.substr (nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == self)
            ++count;
    }
    closedir (processes);
    return count;
}

/** Under tests/host/with_unanswering_gsettings.sh, whose gsettings never answers: JUCE asks it for the
    theme and the display scale at each set-up and waits a while for each answer. Each copy's only
    instance made and released, twice, must leave no child process behind, running or unreaped. */
void unansweredGsettings (Plugins& plugins)
{
    const auto* log = std::getenv ("LUMARIS_GSETTINGS_LOG");
    if (log == nullptr)
    {
        testhost::check (false, "run under with_unanswering_gsettings.sh");
        return;
    }
    for (int round = 0; round < 2; ++round)
        for (const auto format : {Format::vst3, Format::lv2})
        {
            const bool made = makeAndRelease (plugins, format);
            const auto left = childProcesses();
            testhost::check (made && left == 0, std::string (nameOf (format)) + " instance released leaves "
                                                    + std::to_string (left) + " child processes behind");
        }
    std::ifstream started (log);
    int asked = 0;
    for (std::string line; std::getline (started, line);)
        ++asked;
    testhost::check (asked >= 4, std::to_string (asked) + " gsettings asked, at least one a set-up");
}

/** libXext keeps one list of displays per extension for the whole process, edited as displays
    register and close. The host holds no display registered with it (headless hosts and toolkits
    without GL do not): each copy's instances made and released round after round, on one thread per
    copy, while the host's thread opens a display of its own, asks for its XShm version, as a host's or
    another plug-in's UI does, and closes it. The process must not abort (a corrupted heap) and nothing
    may hang (the watchdog prints every thread's stack). Each copy's first instance is made before the
    host's thread starts: a display's first registration while the host's only registered display comes
    and goes meets libXext's own unguarded list of displays for generic events, which no user of
    libXext but libXext can guard. */
void displayListBesideCycles (Plugins& plugins, std::vector<Format> formats)
{
    constexpr int rounds = 40; // about 200 ms each: JUCE's set-up runs gsettings twice
    testhost::Watchdog watchdog ("instances made and released beside other users of libXext", limit);
    std::atomic<int> made{0};
    for (const auto format : formats)
        made += makeAndRelease (plugins, format) ? 1 : 0;
    std::atomic<bool> done{false};
    std::atomic<int> queried{0};
    std::thread host (
        [&]
        {
            while (!done)
            {
                auto* d = XOpenDisplay (nullptr);
                int major = 0, minor = 0;
                Bool pixmaps = False;
                queried += d != nullptr && XShmQueryVersion (d, &major, &minor, &pixmaps) ? 1 : 0;
                if (d != nullptr)
                    XCloseDisplay (d);
            }
        });
    std::vector<std::thread> cycles;
    for (const auto format : formats)
        cycles.emplace_back (
            [&, format]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    made += makeAndRelease (plugins, format) ? 1 : 0;
                    watchdog.progress();
                }
            });
    for (auto& cycle : cycles)
        cycle.join();
    done = true;
    host.join();
    const auto expected = (rounds + 1) * (int) formats.size();
    testhost::check (made == expected, std::to_string (made.load()) + " of " + std::to_string (expected)
                                           + " instances made and released");
    testhost::check (queried > 0, std::to_string (queried.load())
                                      + " displays of the host's opened, asked for XShm and closed");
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

/** An editor attached by a host that offers no run loop, with no window manager, opened, shown and
    closed round after round while another thread makes and releases instances: the plug-in's own
    thread serves the editor while the host's thread attaches it, both calling on the plug-in's display.
    Nothing may hang (the watchdog prints every thread's stack). */
void noRunLoop (Plugins& plugins)
{
    constexpr int rounds = 12;
    testhost::Watchdog watchdog ("an editor with no run loop beside instances made and released", limit);
    std::atomic<bool> done{false};
    std::atomic<int> made{0};
    std::thread beside (
        [&]
        {
            while (!done)
                made += RawInstance (plugins.vst3).isValid() ? 1 : 0;
        });
    int shown = 0;
    for (int round = 0; round < rounds; ++round)
    {
        shown += Vst3Editor (plugins.vst3, false).show() ? 1 : 0;
        watchdog.progress();
    }
    done = true;
    beside.join();
    testhost::check (shown == rounds, std::to_string (shown) + " of " + std::to_string (rounds)
                                          + " editors with no run loop shown");
    testhost::check (made > 0, std::to_string (made.load()) + " instances made and released beside them");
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

struct Case
{
    const char* name;
    std::function<void (Plugins&)> run;
    bool onSeveralThreads = false; // the caller then calls XInitThreads first
};

const Case cases[] = {
    {"two-copies-vst3-first", [] (Plugins& p) { twoCopies (p, Format::vst3); }},
    {"two-copies-lv2-first", [] (Plugins& p) { twoCopies (p, Format::lv2); }},
    {"chaining-module-vst3", [] (Plugins& p) { chainingModule (p, Format::vst3); }},
    {"chaining-module-lv2", [] (Plugins& p) { chainingModule (p, Format::lv2); }},
    {"host-traps-vst3", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::vst3, true); }, true},
    {"host-traps-lv2", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::lv2, true); }, true},
    {"host-traps-no-base-vst3", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::vst3, false); }, true},
    {"host-traps-no-base-lv2", [] (Plugins& p) { hostTrapsBesideResizes (p, Format::lv2, false); }, true},
    {"no-run-loop", noRunLoop, true},
    {"two-copies-two-threads", twoCopiesOnTwoThreads, true},
    {"display-kept", displayKept},
    {"unanswered-gsettings", unansweredGsettings},
    {"display-list-vst3", [] (Plugins& p) { displayListBesideCycles (p, {Format::vst3}); }, true},
    {"display-list-lv2", [] (Plugins& p) { displayListBesideCycles (p, {Format::lv2}); }, true},
    {"display-list-two-copies",
     [] (Plugins& p) {
         displayListBesideCycles (p, {Format::vst3, Format::lv2});
     },
     true},
};
constexpr const char* librariesCase = "libraries-stay-mapped";
} // namespace

std::string xErrorCaseNames()
{
    std::string names;
    for (const auto& c : cases)
        names += std::string (c.name) + " | ";
    return names + librariesCase;
}

int runXErrorCase (const std::string& name, const std::string& vst3Bundle, const std::string& lv2Library)
{
    PluginModule vst3 (vst3Bundle);
    Lv2Library lv2 (lv2Library);
    testhost::check (vst3.isLoaded() && lv2.descriptor != nullptr,
                     "the VST3 and the LV2 load in one process " + vst3.getError());
    if (!vst3.isLoaded() || lv2.descriptor == nullptr)
        return 1;

    if (name == librariesCase)
    {
        librariesStayMapped (vst3, lv2);
    }
    else
    {
        // As any host that uses X on more than one thread must, before anything else.
        for (const auto& c : cases)
            if (name == c.name && c.onSeveralThreads)
                XInitThreads();
        HostHandlers::hostDisplay = XOpenDisplay (nullptr);
        if (HostHandlers::hostDisplay == nullptr)
        {
            std::cout << "FAIL: no X display" << std::endl;
            return 1;
        }
        XSetErrorHandler (HostHandlers::host);
        Plugins plugins{vst3, lv2};
        bool found = false;
        for (const auto& c : cases)
            if (name == c.name)
            {
                found = true;
                c.run (plugins);
            }
        if (!found)
        {
            std::cout << "FAIL: no case " << name << " (" << xErrorCaseNames() << ")" << std::endl;
            return 2;
        }
    }
    return testhost::reportChecks();
}
} // namespace vst3caller
