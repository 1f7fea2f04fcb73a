#pragma once

#include <csignal>
#include <iterator>
#include <functional>

/** Turns SIGTERM, SIGINT and SIGHUP into the quit the Standalone makes itself, on the message thread, as
    its window's close button does: `kill`, a session manager, Ctrl+C in a terminal and the terminal's
    closing otherwise end it without saving (SIGTERM's and SIGHUP's default) or through JUCE's own SIGINT
    handler, which quits the message loop without the application's own quit request and so without the
    plug-in's state. The handler only writes a byte to a pipe, whose other end the message loop watches.
    A signal that comes again before the message thread has taken its request ends the process as before,
    so a hung Standalone still goes on `kill` (twice); a different one joins the waiting request (a session
    manager sends SIGTERM and then SIGHUP), and one that comes once the request was taken, while the quit
    saves, asks again. One at a time in a process. */
class QuitSignals
{
public:
    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};

    /** Message thread, once JUCE's message manager exists (it installs its SIGINT handler as it starts).
        quit is called on the message thread for each signal that arrives while this object lives. */
    explicit QuitSignals (std::function<void()> quit);

    /** Message thread: the handlers that were there before are put back. */
    ~QuitSignals();

private:
    const std::function<void()> onQuit;
    struct sigaction previous[std::size (handledSignals)] = {};
    bool installed = false;

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;
};
