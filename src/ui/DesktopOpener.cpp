#include "ui/DesktopOpener.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
// The shell starts the opener in the background and ends at once: the opener then belongs to no process
// of the host's (it is handed to the system's reaper), and the shell is waited for here. JUCE's own
// opener left the shell for the host to reap, a zombie for each click where the host reaps nothing.
constexpr const char* openerScript = "{ xdg-open \"$1\" || /etc/alternatives/x-www-browser \"$1\"; } &";

// The shell only forks: past this it is left as JUCE left it, on a machine that is failing anyway.
constexpr auto shellEndLimit = std::chrono::seconds (5);

/** Waits for the shell, and for no other child: a host that reaps children on a thread of its own may
    have taken it already (waitpid then fails at once), and one that ignores SIGCHLD has it reaped by the
    system. */
void waitForShell (pid_t shell)
{
    const auto giveUp = std::chrono::steady_clock::now() + shellEndLimit;
    constexpr auto longestPause = std::chrono::microseconds (20000);
    for (auto pause = std::chrono::microseconds (100);; pause = std::min (pause * 2, longestPause))
    {
        const pid_t ended = waitpid (shell, nullptr, WNOHANG);
        if (ended == shell || (ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() > giveUp)
            return;
        std::this_thread::sleep_for (pause);
    }
}
} // namespace

bool DesktopOpener::open (const juce::String& address)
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

    char* const arguments[] = {const_cast<char*> ("sh"),
                               const_cast<char*> ("-c"),
                               const_cast<char*> (openerScript),
                               const_cast<char*> ("sh"),
                               const_cast<char*> (address.toRawUTF8()),
                               nullptr};
    // posix_spawn copies no page of the host's, so no audio thread meets a write-protected page after it.
    pid_t shell = 0;
    const int failed = posix_spawn (&shell, "/bin/sh", &actions, &attributes, arguments, environ);
    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);
    if (failed != 0)
        return false;
    waitForShell (shell);
    return true;
}
