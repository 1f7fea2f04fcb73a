#include "DisplayLifeCases.h"

#include "Check.h"
#include "FaultLimit.h"
#include "Watchdog.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <linux/sockios.h>

#include "PluginCopies.h" // last but its extension: it includes Xlib
#include <X11/extensions/XRes.h>

namespace vst3caller
{
namespace
{
using testhost::check;

// Below the watchdog's, to say which editor failed; both counted by FaultLimit.
constexpr auto showLimit = std::chrono::seconds (20);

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

    /** On a free number of its own, away from those under_xvfb.sh picks and from `avoid`. */
    bool startAnywhere (int avoid = -1)
    {
        std::random_device random;
        constexpr int attempts = 10, first = 500, count = 400;
        for (int i = 0; i < attempts; ++i)
        {
            const int candidate = first + (int) (random() % count);
            struct stat lock;
            if (candidate != avoid
                && stat (("/tmp/.X" + std::to_string (candidate) + "-lock").c_str(), &lock) != 0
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
        // Counted with the server's threads, a child's: a loaded machine delays its start as much as ours.
        FaultLimit ready (limit);
        constexpr int lookEveryMs = 100;
        while (pid > 0 && written.find ('\n') == std::string::npos && !ready.reached())
        {
            pollfd readable{ends[0], POLLIN, 0};
            const int polled = poll (&readable, 1, lookEveryMs);
            if (polled == 0 || (polled < 0 && errno == EINTR))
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
    void stop() { end (SIGTERM); }

    /** Ends the server with the signal (SIGKILL: its connections end with no word from it) and waits
        for it. */
    void end (int signal)
    {
        if (pid <= 0)
            return;
        kill (pid, signal);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

    /** Stops the server where it is (SIGSTOP), its connections open and unanswered; end() it later. */
    void suspend()
    {
        if (pid > 0 && kill (pid, SIGSTOP) == 0)
            waitpid (pid, nullptr, WUNTRACED);
    }

    int getNumber() const { return number; }
    std::string name() const { return ":" + std::to_string (number); }

    /** Points DISPLAY at this server, as a host does before its next instance. */
    void makeCurrent() const { setenv ("DISPLAY", name().c_str(), 1); }

private:
    pid_t pid = -1;
    int number = -1;
};

/** How many file descriptors the process holds, leaving out those open on /proc: the watchdog reads
    there at any moment (its limit's count). */
int openDescriptors()
{
    int count = 0;
    DIR* fds = opendir ("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    while (const auto* entry = readdir (fds))
    {
        if (entry->d_name[0] == '.' || std::atoi (entry->d_name) == dirfd (fds))
            continue;
        char target[64] = {};
        const auto link = std::string ("/proc/self/fd/") + entry->d_name;
        const auto length = readlink (link.c_str(), target, sizeof (target) - 1);
        count += length > 0 && std::string (target, (size_t) length).rfind ("/proc/", 0) != 0 ? 1 : 0;
    }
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

/** Waits for the child to end, within the limit (counted by FaultLimit, the child's threads with the
    caller's); its exit status, or -1 (killed at the limit). */
int waitForChild (pid_t child)
{
    FaultLimit ended (limit);
    int status = 0;
    while (waitpid (child, &status, WNOHANG) == 0)
    {
        if (ended.reached())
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

/** Whether the condition came true within the limit, looked at every few milliseconds. */
bool waitFor (const std::function<bool()>& condition)
{
    return holdsWithin (limit, condition, std::chrono::milliseconds (5));
}

/** An instance of the format that a thread of the host's plays block after block, about as fast as
    real time, until it goes, as a render service does: how many blocks it played, how many of them
    sounded, and whether every one came out finite. Made and released on the calling thread. */
class Player
{
public:
    Player (Plugins& plugins, Format format)
    {
        for (int c = 0; c < 2; ++c)
        {
            in[c].resize (blockSize);
            out[c].assign (blockSize, 0.0f);
            for (int i = 0; i < blockSize; ++i)
                in[c][(size_t) i] = 0.3f * std::sin (0.02f * (float) (i + 100 * c));
        }
        if (format == Format::vst3)
        {
            vst3 = std::make_unique<RawInstance> (plugins.vst3);
            if (!vst3->prepare (blockSize))
                return;
        }
        else
        {
            auto& lv2Library = plugins.lv2;
            lv2 = std::make_unique<lv2caller::RawLv2Instance> (*lv2Library.descriptor, lv2Library.uridMap,
                                                               lv2Library.ports, lv2Library.bundle.c_str(),
                                                               48000.0, blockSize);
            if (!lv2->isValid())
                return;
        }
        thread = std::thread ([this] { play(); });
    }

    ~Player()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
    }

    bool isPlaying() const { return thread.joinable(); }
    std::int64_t blocksPlayed() const { return played; }
    std::int64_t blocksSounding() const { return sounding; }
    bool allFinite() const { return finite; }

    /** Whether it plays `count` more blocks within the limit. */
    bool playsOn (int count)
    {
        const auto from = played.load();
        return waitFor ([&] { return played >= from + count; });
    }

private:
    static constexpr int blockSize = 512;
    static constexpr auto blockTime = std::chrono::milliseconds (10);

    void play()
    {
        float* inputs[] = {in[0].data(), in[1].data()};
        float* outputs[] = {out[0].data(), out[1].data()};
        Steinberg::Vst::AudioBusBuffers inputBus{}, outputBus{};
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        outputBus.channelBuffers32 = outputs;
        Steinberg::Vst::ProcessData data;
        data.processMode = Steinberg::Vst::kRealtime;
        data.symbolicSampleSize = Steinberg::Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        while (!stopping)
        {
            const auto due = std::chrono::steady_clock::now() + blockTime;
            if (vst3 != nullptr)
                vst3->process (data);
            else
                lv2->run (in, out, 0, blockSize, 0, {}, true);
            bool sounds = false;
            for (const auto& channel : out)
                for (const float sample : channel)
                {
                    finite = finite && std::isfinite (sample);
                    sounds = sounds || sample != 0.0f;
                }
            sounding += sounds ? 1 : 0;
            ++played;
            std::this_thread::sleep_until (due); // the pace of a render, not a wait for anything
        }
    }

    std::vector<float> in[2], out[2];
    std::unique_ptr<RawInstance> vst3;
    std::unique_ptr<lv2caller::RawLv2Instance> lv2;
    std::atomic<bool> stopping{false}, finite{true};
    std::atomic<std::int64_t> played{0}, sounding{0};
    std::thread thread;
};

/** Two players of the format, made while the X server DISPLAY names is up: the plug-in's set-up opens
    its display there. Whether both play. */
bool makePlayers (Plugins& plugins, Format format, std::unique_ptr<Player> (&players)[2])
{
    for (auto& player : players)
        player = std::make_unique<Player> (plugins, format);
    return players[0]->isPlaying() && players[1]->isPlaying();
}

/** Whether none of the process's connections to an X server is one of these. */
bool holdsNoneOf (const std::set<ino_t>& connections)
{
    for (const auto c : xConnections())
        if (connections.count (c) != 0)
            return false;
    return true;
}

/** Whether both players play on and have played only finite blocks, some of them sounding. */
bool playOn (std::unique_ptr<Player> (&players)[2])
{
    bool well = true;
    for (auto& player : players)
        well = player->playsOn (20) && player->allFinite() && player->blocksSounding() > 0 && well;
    return well;
}

/** A headless host (no X connection of its own, no editor open) whose X server ends under instances
    that play: the host lives on, the instances play on, the plug-in lets its connection to the server
    gone go, and an editor made once a server is up again shows there. Each round ends the server
    another way and starts the next: SIGKILL and the same number, SIGTERM and another number, SIGKILL
    and another again. The instances live through all of it, so the editors come from the window
    system set up at the first. The process's descriptors after each round stay as after the first. */
void serverGone (Plugins& plugins, Format format)
{
    const struct
    {
        int signal;
        bool sameNumber;
    } rounds[] = {{SIGKILL, true}, {SIGTERM, false}, {SIGKILL, false}};
    testhost::Watchdog watchdog ("a headless host whose X server ends", limit);
    const std::string name = nameOf (format);
    auto server = std::make_unique<OwnServer>();
    if (!server->startAnywhere())
    {
        check (false, "the case's own X server starts");
        return;
    }
    server->makeCurrent();
    std::unique_ptr<Player> players[2];
    check (makePlayers (plugins, format, players), name + " instances play");
    check (xConnections().size() == 1,
           "the plug-in's set-up opened its display, the process's one X connection ("
               + std::to_string (xConnections().size()) + ")");
    std::vector<int> descriptors;
    for (const auto& round : rounds)
    {
        const auto what =
            std::string (round.signal == SIGKILL ? "SIGKILL" : "SIGTERM") + " on " + server->name();
        const auto number = server->getNumber();
        const auto connections = xConnections();
        server->end (round.signal);
        watchdog.progress();
        check (waitFor ([&] { return holdsNoneOf (connections); }),
               "the plug-in let its connection go after " + what + ", the host alive");
        check (playOn (players), name + " instances play on after " + what);
        watchdog.progress();
        server = std::make_unique<OwnServer>();
        if (!(round.sameNumber ? server->start (number) : server->startAnywhere (number)))
        {
            check (false, "the next X server starts");
            return;
        }
        server->makeCurrent();
        check (plugins.makeEditor (format)->show (showLimit),
               name + " editor shows on " + server->name() + ", the server up after " + what);
        descriptors.push_back (openDescriptors());
        check (playOn (players), name + " instances play on beside the editor on " + server->name());
        watchdog.progress();
    }
    check (
        std::count (descriptors.begin(), descriptors.end(), descriptors.front()) == (int) descriptors.size(),
        "the process's descriptors after each round stay as after the first (" + listed (descriptors) + ")");
}

/** A host's own I/O error handler, installed for the process, that returns as some hosts' do: then Xlib
    goes on to a display's own exit handler, whose default exits. Counts its calls. */
std::atomic<int> hostIoErrors{0};

int hostIoErrorHandler (Display*)
{
    ++hostIoErrors;
    return 0;
}

#ifdef SYS_poll
constexpr long pollCall = SYS_poll;
#else
constexpr long pollCall = -1; // the C library's poll() is ppoll() there
#endif

/** Whether a thread of this process sleeps in poll() on this descriptor alone with no time limit, as
    libxcb does waiting for the X server's answer. The poll's descriptor is read in the sleeping thread's
    memory, by a read that fails rather than faults should the thread have gone meanwhile. */
bool someThreadAwaitsAnswerOn (int socket)
{
    DIR* tasks = opendir ("/proc/self/task");
    bool found = false;
    while (tasks != nullptr && !found)
    {
        const auto* entry = readdir (tasks);
        if (entry == nullptr)
            break;
        std::ifstream call (std::string ("/proc/self/task/") + entry->d_name + "/syscall");
        long number = -1;
        std::string fds, count, timeout;
        if (entry->d_name[0] == '.' || !(call >> number >> fds >> count >> timeout))
            continue;
        const auto noLimit = number == pollCall
                                 ? (int) std::stoul (timeout, nullptr, 16) == -1
                                 : number == SYS_ppoll && std::stoul (timeout, nullptr, 16) == 0;
        pollfd polled{};
        iovec local{&polled, sizeof (polled)},
            remote{reinterpret_cast<void*> (std::stoul (fds, nullptr, 16)), sizeof (polled)};
        found = noLimit && std::stoul (count, nullptr, 16) == 1
                && process_vm_readv (getpid(), &local, 1, &remote, 1, 0) == (ssize_t) sizeof (polled)
                && polled.fd == socket;
    }
    if (tasks != nullptr)
        closedir (tasks);
    return found;
}

/** How many bytes the process sent on the socket that its peer has not read yet. */
int unread (int socket)
{
    int queued = 0;
    return ioctl (socket, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

/** The descriptor of the process's connection to an X server, by its socket's inode; -1 if none. */
int descriptorOf (ino_t connection)
{
    DIR* fds = opendir ("/proc/self/fd");
    int found = -1;
    while (fds != nullptr && found < 0)
    {
        const auto* entry = readdir (fds);
        if (entry == nullptr)
            break;
        struct stat info;
        const int fd = std::atoi (entry->d_name);
        if (entry->d_name[0] != '.' && fd != dirfd (fds) && fstat (fd, &info) == 0
            && info.st_ino == connection)
            found = fd;
    }
    if (fds != nullptr)
        closedir (fds);
    return found;
}

/** The server ends while the plug-in waits inside Xlib for its answer, so that Xlib itself meets the end,
    beside a host that called XInitThreads first and whose own I/O error handler returns. The server is
    stopped, a host's UI thread opens an editor (its window on the server the case started under), and
    once a thread of the plug-in's sleeps in poll() on its connection, its request unread, the server is
    killed. The host must live on (its handler called once, for the plug-in's display), the UI thread's
    call must return (its editor made on the broken display: DISPLAY names the server gone), the
    instances play on, the plug-in let its connection go, and an editor made then on the main thread must
    show on the server that stayed. Both take the broken display's X lock on threads other than the one
    that met the end, which Xlib left holding it. */
void serverGoneInsideRequest (Plugins& plugins, Format format)
{
    XInitThreads();
    XSetIOErrorHandler (hostIoErrorHandler);
    testhost::Watchdog watchdog ("an X server ended under the plug-in's request", limit);
    const std::string name = nameOf (format);
    const std::string hostsServer = std::getenv ("DISPLAY") != nullptr ? std::getenv ("DISPLAY") : "";
    auto server = std::make_unique<OwnServer>();
    if (hostsServer.empty() || !server->startAnywhere())
    {
        check (false, "the case's own X server starts, beside the one it runs under");
        return;
    }
    server->makeCurrent();
    std::unique_ptr<Player> players[2];
    check (makePlayers (plugins, format, players), name + " instances play");
    const auto connections = xConnections();
    const int pluginSocket = connections.size() == 1 ? descriptorOf (*connections.begin()) : -1;
    check (pluginSocket >= 0 && unread (pluginSocket) == 0,
           "the plug-in's display is the process's one X connection, all it sent read");
    if (pluginSocket < 0)
        return;
    server->suspend();
    setenv ("DISPLAY", hostsServer.c_str(), 1); // the host's window on a server that stays
    std::atomic<bool> returned{false};
    std::thread ui (
        [&]
        {
            plugins.makeEditor (format).reset();
            returned = true;
        });
    check (waitFor ([&] { return unread (pluginSocket) > 0 && someThreadAwaitsAnswerOn (pluginSocket); }),
           "the plug-in waits for the stopped server's answer to its request");
    // The host's window made, DISPLAY names the server about to end again: the UI thread's editor then
    // finds no server to go to, and the next one is made on another thread.
    server->makeCurrent();
    server->end (SIGKILL);
    watchdog.progress();
    const bool uiReturned = waitFor ([&] { return returned.load(); });
    check (uiReturned, "the UI thread's editor call returned after the server ended");
    if (!uiReturned)
    {
        ui.detach();
        return;
    }
    ui.join();
    check (hostIoErrors == 1, "Xlib called the host's I/O error handler once, for the plug-in's display ("
                                  + std::to_string (hostIoErrors.load()) + ")");
    check (waitFor ([&] { return holdsNoneOf (connections); }),
           "the plug-in let its connection go, the host alive");
    check (playOn (players), name + " instances play on");
    watchdog.progress();
    setenv ("DISPLAY", hostsServer.c_str(), 1);
    check (plugins.makeEditor (format)->show (showLimit),
           name + " editor made on another thread shows on " + hostsServer);
    check (playOn (players), name + " instances play on beside it");
}

struct Case
{
    const char* name;
    std::function<void (Plugins&, Format)> run;
};

const Case cases[] = {
    {"server-restart", serverRestarted}, {"changed", displayChanged},
    {"forked-child", forkedChild},       {"resources", resourcesPerEditor},
    {"server-gone", serverGone},         {"server-gone-inside-request", serverGoneInsideRequest},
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
