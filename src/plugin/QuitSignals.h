#pragma once

#include <csignal>
#include <iterator>
#include <functional>

/** Turns SIGTERM and SIGINT into the quit the Standalone makes itself, on the message thread, as its
    window's close button does: `kill`, a session manager and Ctrl+C in a terminal otherwise end it
    without saving (SIGTERM's default) or through JUCE's own SIGINT handler, which quits the message loop
    without the application's own quit request and so without the plug-in's state. The handler only
    writes a byte to a pipe, whose other end the message loop watches. A second signal that comes before
    the message thread has taken the first ends the process as before: a hung Standalone still goes on
    `kill` (twice). One at a time in a process. */
class QuitSignals
{
public:
    static constexpr int handledSignals[] = {SIGTERM, SIGINT};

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
