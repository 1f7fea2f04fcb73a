#include "DisplayLifeCases.h"

#include "Check.h"
#include "Watchdog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "PluginCopies.h" // last but its extension: it includes Xlib
#include <X11/extensions/XRes.h>

namespace vst3caller
{
namespace
{
using testhost::check;

constexpr auto showLimit = std::chrono::seconds (20); // below the watchdog's, to say which editor failed

/** An instance with its editor open in a window of the host's on the server DISPLAY names now, shown,
    closed and torn down; whether it showed. The instance is the library's last, so that its JUCE tears
    down and the next one sets up again. */
bool setUpWithEditor (Plugins& plugins, Format format)
{
    return plugins.makeEditor (format)->show (showLimit);
}

/** An X server of the case's own (Xvfb), which it may stop and start again on the same number. It is
    ready once it has written its number to the pipe it was given (-displayfd), which it does when it
    takes connections. */
class OwnServer
{
public:
    ~OwnServer() { stop(); }

    /** On a free number of its own, away from those under_xvfb.sh picks. */
    bool startAnywhere()
    {
        std::random_device random;
        constexpr int attempts = 10, first = 500, count = 400;
        for (int i = 0; i < attempts; ++i)
        {
            const int candidate = first + (int) (random() % count);
            struct stat lock;
            if (stat (("/tmp/.X" + std::to_string (candidate) + "-lock").c_str(), &lock) != 0
                && start (candidate))
                return true;
        }
        return false;
    }

    /** False when the server ended before it was ready (another took the number) or at the limit. */
    bool start (int displayNumber)
    {
        stop();
        int ends[2];
        if (pipe2 (ends, O_CLOEXEC) != 0)
            return false;
        const auto display = ":" + std::to_string (displayNumber), readyFd = std::to_string (ends[1]);
        pid = fork();
        if (pid == 0)
        {
            fcntl (ends[1], F_SETFD, 0); // the server's end, kept across exec
            const int quiet = open ("/dev/null", O_WRONLY);
            dup2 (quiet, 1);
            dup2 (quiet, 2);
            execlp ("Xvfb", "Xvfb", display.c_str(), "-displayfd", readyFd.c_str(), "-screen", "0",
                    "1600x1200x24", "-nolisten", "tcp", "-noreset", (char*) nullptr);
            _exit (127);
        }
        close (ends[1]);
        std::string written;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid > 0 && written.find ('\n') == std::string::npos)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
                end - std::chrono::steady_clock::now());
            pollfd ready{ends[0], POLLIN, 0};
            const int polled = left.count() > 0 ? poll (&ready, 1, (int) left.count()) : 0;
            if (polled < 0 && errno == EINTR)
                continue;
            char text[16];
            const auto got = polled > 0 ? read (ends[0], text, sizeof (text)) : 0;
            if (got <= 0)
                break;
            written.append (text, (size_t) got);
        }
        close (ends[0]);
        if (written.find ('\n') == std::string::npos)
        {
            stop();
            return false;
        }
        number = displayNumber;
        return true;
    }

    /** Ends the server and waits for it. */
    void stop()
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

    int getNumber() const { return number; }
    std::string name() const { return ":" + std::to_string (number); }

    /** Points DISPLAY at this server, as a host does before its next instance. */
    void makeCurrent() const { setenv ("DISPLAY", name().c_str(), 1); }

private:
    pid_t pid = -1;
    int number = -1;
};

/** How many file descriptors the process holds. */
int openDescriptors()
{
    int count = 0;
    DIR* fds = opendir ("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    while (const auto* entry = readdir (fds))
        count += entry->d_name[0] != '.' && std::atoi (entry->d_name) != dirfd (fds) ? 1 : 0;
    closedir (fds);
    return count;
}

std::string listed (const std::vector<int>& values)
{
    std::string text;
    for (const auto v : values)
        text += (text.empty() ? "" : ", ") + std::to_string (v);
    return text;
}

/** The server the plug-in's display was on restarted between two set-ups, as a headless host's Xvfb
    may: each later set-up opens its editor on the server there is now, and the stale connections let
    go leave nothing behind (the process's descriptors stay as after the first restart). */
void serverRestarted (Plugins& plugins, Format format)
{
    constexpr int restarts = 3;
    testhost::Watchdog watchdog ("set-ups across restarts of the X server", limit);
    const std::string name = nameOf (format);
    OwnServer server;
    if (!server.startAnywhere())
    {
        check (false, "the case's own X server starts");
        return;
    }
    server.makeCurrent();
    check (setUpWithEditor (plugins, format), name + " editor shows on " + server.name());
    int shown = 0;
    std::vector<int> descriptors;
    for (int i = 0; i < restarts; ++i)
    {
        const auto number = server.getNumber();
        server.stop();
        if (!server.start (number))
        {
            check (false, "the X server starts again on :" + std::to_string (number));
            return;
        }
        watchdog.progress();
        shown += setUpWithEditor (plugins, format) ? 1 : 0;
        descriptors.push_back (openDescriptors());
        watchdog.progress();
    }
    check (shown == restarts, name + " editor shows after " + std::to_string (shown) + " of "
                                  + std::to_string (restarts) + " restarts of its server");
    check (std::count (descriptors.begin(), descriptors.end(), descriptors.front()) == restarts,
           "the process's descriptors after each restart's set-up stay as after the first ("
               + listed (descriptors) + ")");
}

/** The host points DISPLAY at another server between instances, and back, round after round: each
    editor shows inside the host's window on the server DISPLAY names then, and the displays let go
    leave nothing behind. */
void displayChanged (Plugins& plugins, Format format)
{
    constexpr int rounds = 6;
    testhost::Watchdog watchdog ("set-ups with DISPLAY changed between them", limit);
    const std::string name = nameOf (format);
    OwnServer servers[2];
    if (!servers[0].startAnywhere() || !servers[1].startAnywhere())
    {
        check (false, "the case's two X servers start");
        return;
    }
    std::vector<int> descriptors;
    int shown = 0;
    for (int round = 0; round < rounds; ++round)
    {
        const auto& server = servers[round % 2];
        server.makeCurrent();
        const bool showed = setUpWithEditor (plugins, format);
        shown += showed ? 1 : 0;
        if (!showed)
            std::cout << "  " << name << " editor did not show on " << server.name() << ", round "
                      << round + 1 << std::endl;
        descriptors.push_back (openDescriptors());
        watchdog.progress();
    }
    check (shown == rounds, name + " editor shows on the server DISPLAY names in " + std::to_string (shown)
                                + " of " + std::to_string (rounds) + " set-ups, DISPLAY changed before each");
    check (std::count (descriptors.begin(), descriptors.end(), descriptors.front()) == rounds,
           "the process's descriptors after each set-up stay as after the first (" + listed (descriptors)
               + ")");
}

/** Waits for the child to end, within the limit; its exit status, or -1 (killed at the limit). */
int waitForChild (pid_t child)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > end)
        {
            kill (child, SIGKILL);
            waitpid (child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

/** A host forks without exec after its last instance went and makes an instance with an editor in the
    child: the child must show it on a connection of its own and let the parent's go without touching
    it (a request of the child's would cut into the parent's conversation with the server). Then the
    parent makes two more, on the display it kept. */
void forkedChild (Plugins& plugins, Format format)
{
    const std::string name = nameOf (format);
    check (setUpWithEditor (plugins, format), name + " editor shows in the parent");
    const auto parents = xConnections();
    check (parents.size() == 1,
           "the parent keeps one connection after its editor (" + std::to_string (parents.size()) + ")");
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0)
    {
        check (setUpWithEditor (plugins, format), name + " editor shows in the forked child");
        const auto childs = xConnections();
        const bool holdsParents =
            std::any_of (parents.begin(), parents.end(), [&] (ino_t c) { return childs.count (c) != 0; });
        check (!holdsParents && childs.size() == 1,
               "the child let its parent's connection go and keeps one of its own ("
                   + std::to_string (childs.size()) + (holdsParents ? ", the parent's among them)" : ")"));
        std::cout.flush();
        _exit (testhost::numFailedChecks() == 0 ? 0 : 1); // none of the parent's exit handlers
    }
    const int status = waitForChild (child);
    check (status == 0, "the forked child ended well (" + std::to_string (status) + ")");
    int shown = 0;
    for (int i = 0; i < 2; ++i)
        shown += setUpWithEditor (plugins, format) ? 1 : 0;
    check (shown == 2,
           name + " editor shows in the parent " + std::to_string (shown) + " of 2 times after the child");
    check (xConnections() == parents, "the parent's display is still the one it kept before the fork");
}

/** The server's clients that belong to this process (X-Resource), by their resource bases. */
std::set<XID> clientsOfThisProcess (Display* d)
{
    std::set<XID> found;
    XResClientIdSpec all{0, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* ids = nullptr;
    if (XResQueryClientIds (d, 1, &all, &count, &ids) != Success)
        return found;
    for (long i = 0; i < count; ++i)
        if (XResGetClientPid (&ids[i]) == getpid())
            found.insert (ids[i].spec.client);
    XResClientIdsDestroy (count, ids);
    return found;
}

/** What the server holds for a client, by type, and in all. */
struct Resources
{
    int total = -1;
    std::string byType;
};

Resources resourcesOf (Display* d, XID client)
{
    Resources held;
    int numTypes = 0;
    XResType* types = nullptr;
    if (XResQueryClientResources (d, client, &numTypes, &types) == 0)
        return held;
    held.total = 0;
    for (int i = 0; i < numTypes; ++i)
    {
        held.total += (int) types[i].count;
        char* typeName = XGetAtomName (d, types[i].resource_type);
        held.byType += (held.byType.empty() ? "" : ", ") + std::string (typeName != nullptr ? typeName : "?")
                       + " " + std::to_string (types[i].count);
        if (typeName != nullptr)
            XFree (typeName);
    }
    XFree (types);
    return held;
}

/** Set-up after set-up with an editor: what the server holds for the plug-in's connection (the one
    client of this process's the first set-up leaves behind) stays as the first set-up left it. */
void resourcesPerEditor (Plugins& plugins, Format format)
{
    constexpr int setUps = 100;
    testhost::Watchdog watchdog ("set-ups with an editor, counting the server's resources", limit);
    const std::string name = nameOf (format);
    auto* d = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0;
    if (d == nullptr || !XResQueryExtension (d, &eventBase, &errorBase))
    {
        check (false, "the server answers for its clients' resources (X-Resource)");
        return;
    }
    const auto hosts = clientsOfThisProcess (d);
    int shown = setUpWithEditor (plugins, format) ? 1 : 0;
    std::vector<XID> pluginClients;
    for (const auto client : clientsOfThisProcess (d))
        if (hosts.count (client) == 0)
            pluginClients.push_back (client);
    check (pluginClients.size() == 1,
           "the first set-up leaves one connection of the plug-in's on the server ("
               + std::to_string (pluginClients.size()) + ")");
    if (pluginClients.size() != 1)
        return;
    const auto first = resourcesOf (d, pluginClients.front());
    auto last = first;
    int most = first.total;
    for (int i = 1; i < setUps; ++i)
    {
        shown += setUpWithEditor (plugins, format) ? 1 : 0;
        last = resourcesOf (d, pluginClients.front());
        most = std::max (most, last.total);
        watchdog.progress();
    }
    check (shown == setUps, name + " editor shows in " + std::to_string (shown) + " of "
                                + std::to_string (setUps) + " set-ups");
    check (first.total > 0 && last.total == first.total && most == first.total,
           "after " + std::to_string (setUps) + " set-ups with " + name + " editor the server holds "
               + std::to_string (last.total) + " resources for the plug-in's connection, as after the first ("
               + std::to_string (first.total) + ", at most " + std::to_string (most) + ")");
    if (last.total != first.total)
        std::cout << "  after the first: " << first.byType << "\n  after the last: " << last.byType
                  << std::endl;
    XCloseDisplay (d);
}

struct Case
{
    const char* name;
    std::function<void (Plugins&, Format)> run;
};

const Case cases[] = {
    {"server-restart", serverRestarted},
    {"changed", displayChanged},
    {"forked-child", forkedChild},
    {"resources", resourcesPerEditor},
};

const struct
{
    const char* suffix;
    Format format;
} formats[] = {{"-vst3", Format::vst3}, {"-lv2", Format::lv2}};
} // namespace

std::string displayLifeCaseNames()
{
    std::string names;
    for (const auto& c : cases)
        for (const auto& f : formats)
            names += (names.empty() ? "" : " | ") + std::string (c.name) + f.suffix;
    return names;
}

int runDisplayLifeCase (const std::string& name, const std::string& vst3Bundle, const std::string& lv2Library)
{
    PluginModule vst3 (vst3Bundle);
    Lv2Library lv2 (lv2Library);
    check (vst3.isLoaded() && lv2.descriptor != nullptr,
           "the VST3 and the LV2 load in one process " + vst3.getError());
    if (!vst3.isLoaded() || lv2.descriptor == nullptr)
        return 1;
    Plugins plugins{vst3, lv2};
    for (const auto& c : cases)
        for (const auto& f : formats)
            if (name == c.name + std::string (f.suffix))
            {
                c.run (plugins, f.format);
                return testhost::reportChecks();
            }
    std::cout << "FAIL: no case " << name << " (" << displayLifeCaseNames() << ")" << std::endl;
    return 2;
}
} // namespace vst3caller
