#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include <sys/types.h>

/** Calls into the host that JUCE's own message thread makes (a VST3 host that offers the editor no run
    loop): they leave in the order posted, on a thread of the plug-in's own, so that the message thread
    never waits for a host thread. Such a host may answer a call on its UI thread and wait for that, or
    hold a lock of its own across its calls into the view, while its UI thread waits for the message
    thread (a view made, attached, resized or removed).

    Nothing waits for the calling thread: post() and drop() return at once, and a call in progress ends
    whenever the host lets it. The thread starts at a post that finds none serving and ends once the
    queue is empty, so none is left between calls, none needs joining at a release (which could wait on
    a host that waits for that release), and a forked child starts its own at its first post.

    Lock: one leaf, over the queue alone, never held across a call. */
class HostCallQueue
{
public:
    /** Whose calls they are (a view, a controller): what drop() names. */
    using Owner = const void*;

    /** The library's one queue, kept for the process's life (a call may still be in progress when the
        library's statics go). */
    static HostCallQueue& get();

    /** The message thread: `call` runs after every call posted before it. */
    void post (Owner owner, std::function<void()> call);

    /** Any thread: the owner's calls not yet begun are dropped (destroyed on this thread, without the
        lock). A call of its already in progress goes on. */
    void drop (Owner owner);

    /** Tests: whether no call is waiting or in progress, and no thread of this process serves. */
    bool isIdle();

    HostCallQueue() = default;
    /** Only once idle (tests). */
    ~HostCallQueue() = default;

private:
    struct Entry
    {
        Owner owner;
        std::function<void()> call;
    };

    void serve();

    std::mutex lock;
    std::deque<Entry> pending;
    bool serving = false; // a thread of servingProcess serves the queue, or is about to end
    pid_t servingProcess = 0;
};
