#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <functional>
#include <thread>

/** Turns SIGTERM, SIGINT and SIGHUP into the quit the Standalone makes itself, on the message thread, as
    its window's close button does: `kill`, a session manager, Ctrl+C in a terminal and the terminal's
    closing otherwise end it without saving (SIGTERM's and SIGHUP's default) or through JUCE's own SIGINT
    handler, which quits the message loop without the application's own quit request and so without the
    plug-in's state.

    A signal counts from when it was sent, whatever the message thread is doing: the message thread may
    sleep in a save's fsync on a slow disk for seconds, where no signal reaches it. So the signals are
    blocked in the thread that makes this object, and so in every thread made from it afterwards (JUCE's,
    the audio device's), and one thread of this object's only waits for them: it reads the clock as each
    comes and asks the message thread to quit through a pipe the message loop watches. A thread that does
    not block them (made before, or one that unblocked them) runs a handler that does the same.

    Signals of one event come in bursts (a terminal's hangup sends SIGHUP twice a few milliseconds apart, a
    session's stop SIGTERM and SIGHUP, Ctrl+C is often followed by the terminal's closing), so every signal
    sent within forceQuitAfter of the first one joins the quit: a waiting request, or a new one once the
    message thread took the last. A signal sent forceQuitAfter or later after the first ends the process at
    once with its default action, whatever the quit is doing: a hung Standalone goes on a second `kill` (or
    Ctrl+C) sent 3 s or more after the first, and so does one whose quit is only slow, as the two cannot be
    told apart from here (a save on a slow disk sits in the same fsync as one on a disk that never answers).

    A signal the process started with ignored stays ignored: `nohup` ignores SIGHUP, and a shell without job
    control ignores SIGINT for a job started with `&`. One the process started with blocked (a mask the
    launcher left) is taken like any other, and one already pending at the start quits it once its loop
    runs. A child process started by fork() while this object lives starts with the mask its parent
    started with (JUCE starts its child processes so); one started by posix_spawn() (system(), popen())
    runs no fork handler and starts with them blocked. One at a time in a process. */
class QuitSignals
{
public:
    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
    /** Long enough for every signal of one event, short enough for a user's second try. */
    static constexpr std::chrono::milliseconds defaultForceQuitAfter{3000};

    /** When a signal came, in nanoseconds of a clock that never goes back. Read once for each signal as it
        is taken, by the waiting thread or in a signal handler, so only async-signal-safe calls. */
    using Clock = std::int64_t (*)() noexcept;
    /** CLOCK_MONOTONIC. */
    static std::int64_t monotonicNs() noexcept;

    /** Message thread, once JUCE's message manager exists (it installs its SIGINT handler as it starts).
        quit is called on the message thread for each request the signals make while this object lives. */
    explicit QuitSignals (std::function<void()> quit,
                          std::chrono::milliseconds forceQuitAfter = defaultForceQuitAfter,
                          Clock clock = monotonicNs);

    /** The thread that made it: the waiting thread ends, the handlers before and this thread's mask before
        come back. Threads made while it lived keep the signals blocked. */
    ~QuitSignals();

private:
    void waitForSignals();

    const std::function<void()> onQuit;
    struct sigaction previous[std::size (handledSignals)] = {};
    /** The signals the waiting thread takes, and those of them this object blocked. */
    sigset_t waitedFor = {}, blockedHere = {};
    std::thread waiter;
    bool installed = false;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
