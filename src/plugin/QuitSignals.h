#pragma once

#include <chrono>
#include <csignal>
#include <iterator>
#include <functional>

/** Turns SIGTERM, SIGINT and SIGHUP into the quit the Standalone makes itself, on the message thread, as
    its window's close button does: `kill`, a session manager, Ctrl+C in a terminal and the terminal's
    closing otherwise end it without saving (SIGTERM's and SIGHUP's default) or through JUCE's own SIGINT
    handler, which quits the message loop without the application's own quit request and so without the
    plug-in's state. The handler only writes a byte to a pipe, whose other end the message loop watches.

    Signals of one event come in bursts (a terminal's hangup sends SIGHUP twice a few milliseconds apart, a
    session's stop SIGTERM and SIGHUP, Ctrl+C is often followed by the terminal's closing), so every signal
    within forceQuitAfter of the first one joins the quit: a waiting request, or a new one once the message
    thread took the last. A signal that comes forceQuitAfter or later after the first ends the process at
    once with its default action: a hung Standalone goes on a second `kill` (or Ctrl+C) sent 3 s or more
    after the first.

    A signal the process started with ignored stays ignored: `nohup` ignores SIGHUP, and a shell without job
    control ignores SIGINT for a job started with `&`. One at a time in a process. */
class QuitSignals
{
public:
    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
    /** Long enough for every signal of one event, short enough for a user's second try. */
    static constexpr std::chrono::milliseconds defaultForceQuitAfter{3000};

    /** Message thread, once JUCE's message manager exists (it installs its SIGINT handler as it starts).
        quit is called on the message thread for each request the signals make while this object lives. */
    explicit QuitSignals (std::function<void()> quit,
                          std::chrono::milliseconds forceQuitAfter = defaultForceQuitAfter);

    /** Message thread: the handlers that were there before are put back. */
    ~QuitSignals();

private:
    const std::function<void()> onQuit;
    struct sigaction previous[std::size (handledSignals)] = {};
    bool installed = false;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
