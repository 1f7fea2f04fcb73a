#include "ui/DesktopOpener.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// Tried after xdg-open and $BROWSER's, as on a desktop without xdg-utils.
constexpr const char* usualBrowsers[] = {"x-www-browser", "firefox",          "firefox-esr",
                                         "chromium",      "chromium-browser", "google-chrome"};

// The openers run in the background, one after the other until one succeeds, and the shell ends at once:
// they then belong to no process of the host's (they are handed to the system's reaper).
constexpr const char* openerScript =
    "address=$1; shift; { for opener; do \"$opener\" \"$address\" && exit; done; } &";

// The shell only forks: its outcome is in within a few of these.
constexpr int pollMs = 10;

bool isExecutableFile (const std::string& file)
{
    struct stat status;
    return stat (file.c_str(), &status) == 0 && S_ISREG (status.st_mode) && access (file.c_str(), X_OK) == 0;
}

std::vector<std::string> split (const std::string& list)
{
    std::vector<std::string> parts;
    for (std::size_t start = 0;;)
    {
        const auto end = list.find (':', start);
        parts.push_back (list.substr (start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

/** The executable file a name stands for, or nothing. A relative folder on the path (an empty entry
    among them) is the host's working directory, where no browser is looked for. */
std::string lookUp (const std::string& name, const std::vector<std::string>& folders)
{
    if (name.empty())
        return {};
    if (name.find ('/') != std::string::npos)
        return name.front() == '/' && isExecutableFile (name) ? name : std::string();
    for (const auto& folder : folders)
        if (!folder.empty() && folder.front() == '/' && isExecutableFile (folder + "/" + name))
            return folder + "/" + name;
    return {};
}

/** The default path of exec's own lookup, for a process without PATH. */
std::string defaultPath()
{
    std::string path (confstr (_CS_PATH, nullptr, 0), '\0');
    if (path.empty())
        return "/bin:/usr/bin";
    confstr (_CS_PATH, path.data(), path.size());
    path.pop_back();
    return path;
}

enum class State
{
    starting,
    started,
    failed
};

/** Waits for the shell, and for no other child. A host that reaps children on a thread of its own may
    have taken it already, and one that ignores SIGCHLD has it reaped by the system: its status is lost,
    but it ran, and its only failure is a fork's. */
State waitForShell (pid_t shell)
{
    int status = 0;
    for (;;)
    {
        if (waitpid (shell, &status, 0) == shell)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0 ? State::started : State::failed;
        if (errno != EINTR)
            return State::started;
    }
}

pid_t spawnShell (const juce::String& address, const std::vector<std::string>& openers)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init (&actions);
    posix_spawnattr_init (&attributes);
    // The host's descriptors stay with the host, not with a browser that outlives it.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);
    // A session of its own, as JUCE's opener: the browser does not end with the host's terminal. Signals
    // as a new program expects them, whatever the host blocks or ignores.
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes,
                              POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> arguments{const_cast<char*> ("sh"), const_cast<char*> ("-c"),
                                 const_cast<char*> (openerScript), const_cast<char*> ("sh"),
                                 const_cast<char*> (address.toRawUTF8())};
    for (const auto& opener : openers)
        arguments.push_back (const_cast<char*> (opener.c_str()));
    arguments.push_back (nullptr);

    // posix_spawn copies no page of the host's, so no audio thread meets a write-protected page after it.
    pid_t shell = 0;
    const int failed = posix_spawn (&shell, "/bin/sh", &actions, &attributes, arguments.data(), environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    return failed == 0 ? shell : -1;
}
} // namespace

struct DesktopOpener::Opening
{
    std::atomic<State> state{State::starting};
};

DesktopOpener::~DesktopOpener() = default;

std::vector<std::string> DesktopOpener::findOpeners (const char* path, const char* browsers)
{
    const auto folders = split (path != nullptr ? path : defaultPath());
    std::vector<std::string> names{"xdg-open"};
    if (browsers != nullptr)
        for (const auto& entry : split (browsers))
            if (entry.find_first_of (" \t%") == std::string::npos)
                names.push_back (entry);
    names.insert (names.end(), std::begin (usualBrowsers), std::end (usualBrowsers));

    std::vector<std::string> openers;
    for (const auto& name : names)
    {
        const auto file = lookUp (name, folders);
        if (!file.empty() && std::find (openers.begin(), openers.end(), file) == openers.end())
            openers.push_back (file);
    }
    return openers;
}

void DesktopOpener::open (const juce::String& address, Outcome outcome)
{
    auto opening = std::make_shared<Opening>();
    const auto openers = findOpeners (getenv ("PATH"), getenv ("BROWSER"));
    const pid_t shell = openers.empty() ? -1 : spawnShell (address, openers);
    if (shell < 0)
    {
        opening->state = State::failed;
    }
    else
    {
        // The host's signals go to its own threads, not to this one.
        sigset_t all, before;
        sigfillset (&all);
        pthread_sigmask (SIG_BLOCK, &all, &before);
        try
        {
            std::thread ([shell, opening] { opening->state = waitForShell (shell); }).detach();
        }
        catch (const std::system_error&)
        {
            // No thread to be had: the shell is reaped here, as it ends once it has forked.
            opening->state = waitForShell (shell);
        }
        pthread_sigmask (SIG_SETMASK, &before, nullptr);
    }
    openings.emplace_back (std::move (opening), std::move (outcome));
    startTimer (pollMs);
}

void DesktopOpener::timerCallback()
{
    std::vector<std::pair<Outcome, bool>> known;
    for (auto it = openings.begin(); it != openings.end();)
    {
        const auto state = it->first->state.load();
        if (state == State::starting)
        {
            ++it;
            continue;
        }
        known.emplace_back (std::move (it->second), state == State::started);
        it = openings.erase (it);
    }
    if (openings.empty())
        stopTimer();

    // Told last: an outcome may open again or delete this opener.
    for (auto& [outcome, opened] : known)
        if (outcome != nullptr)
            outcome (opened);
}
