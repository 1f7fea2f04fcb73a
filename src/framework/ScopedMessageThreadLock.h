#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

/** Calls into the host made while this thread holds a lock of the plug-in's: they wait until it holds
    none, on the same thread and in order, so that no host thread that waits for that lock can be what
    the host's answer waits for. */
class HostCallDeferral
{
public:
    /** Marks a stretch in which the thread holds a lock of ours; the calls deferred in it are made when
        the outermost one ends. */
    class Scope
    {
    public:
        Scope() noexcept { ++depth(); }
        ~Scope()
        {
            if (--depth() == 0)
                makePendingCalls();
        }

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    /** Any thread: `call` at once, or once this thread leaves its outermost Scope. */
    static void callOrDefer (std::function<void()> call)
    {
        if (depth() == 0)
            call();
        else
            pending().push_back (std::move (call));
    }

    static bool isDeferring() noexcept { return depth() > 0; }

private:
    static int& depth() noexcept
    {
        thread_local int count = 0;
        return count;
    }

    static std::vector<std::function<void()>>& pending()
    {
        thread_local std::vector<std::function<void()>> calls;
        return calls;
    }

    static void makePendingCalls()
    {
        // A call may itself enter a Scope and defer more: those come after it, in a later round.
        while (!pending().empty())
        {
            auto calls = std::move (pending());
            pending().clear();
            for (auto& call : calls)
                call();
        }
    }
};

/** The plug-in's own lock over what the message thread shares with host threads: the server's sorted
    list and listeners, the metering arrays, the editor's components. The message thread holds it while
    it runs the plug-in's code (each message and event it dispatches, each call of the host's into the
    editor); a host thread holds it while it creates, destroys or restores an instance.

    It is not JUCE's MessageManagerLock, which waits for the message thread to come back to its loop:
    where that thread is the host's UI thread, the host may be holding it in a wait for the very thread
    that asks. This lock is held over the plug-in's own work alone, never across a call into the host
    (HostCallDeferral) or a wait for another thread, so a thread waiting for it waits only for work
    that ends. Recursive. One per library: each copy of the plug-in has a message thread of its own. */
class MessageThreadLock
{
public:
    static MessageThreadLock& get() noexcept
    {
        static MessageThreadLock* const lock = []
        {
            // Kept for the process's life: the message thread may dispatch while the library's statics go.
            auto* made = new MessageThreadLock();
            pthread_atfork ([] { get().mutex.lock(); }, [] { get().mutex.unlock(); },
                            [] { get().afterFork(); });
            return made;
        }();
        return *lock;
    }

    void enter() { enterUnless ({}); }

    /** As enter(), unless `giveUp` answers true first: a thread whose owner waits for it to end (the owner
        wakes the waiters with wakeWaiters() once it has asked the thread to end). */
    bool enterUnless (const std::function<bool()>& giveUp)
    {
        const auto self = std::this_thread::get_id();
        if (owner.load() == self)
        {
            ++depth;
            return true;
        }

        std::unique_lock<std::mutex> held (mutex);
        while (owner.load() != std::thread::id())
        {
            if (giveUp && giveUp())
                return false;
            released.wait (held);
        }
        owner.store (self);
        depth = 1;
        return true;
    }

    void exit() noexcept
    {
        if (--depth > 0)
            return;
        {
            const std::lock_guard<std::mutex> held (mutex);
            owner.store (std::thread::id());
        }
        released.notify_all();
    }

    /** Wakes the threads waiting in enterUnless() to ask their `giveUp` again. */
    void wakeWaiters()
    {
        {
            const std::lock_guard<std::mutex> held (mutex);
        }
        released.notify_all();
    }

    bool isHeldByCurrentThread() const noexcept { return owner.load() == std::this_thread::get_id(); }

private:
    MessageThreadLock() = default;

    void afterFork() noexcept
    {
        // The child has only the forking thread; a holder that is not it is gone for good.
        new (&mutex) std::mutex();
        new (&released) std::condition_variable();
        if (owner.load() != std::this_thread::get_id())
        {
            owner.store (std::thread::id());
            depth = 0;
        }
    }

    std::mutex mutex;
    std::condition_variable released;
    std::atomic<std::thread::id> owner{};
    int depth = 0; // the owner's alone
};

/** Holds MessageThreadLock while a host thread creates, destroys or restores an instance, or while the
    message thread runs the plug-in's code; host calls made meanwhile wait until it is let go. Lock order:
    this lock, then ZolAudioProcessor::initializationLock, then AudioPluginServer::serverLock, then the
    set locks. Recursive, so the message thread and nested work may take it again. */
class ScopedMessageThreadLock
{
public:
    ScopedMessageThreadLock() { MessageThreadLock::get().enter(); }

    /** For a thread whose owner waits for it to end: gives up once `giveUp` answers true (see
        MessageThreadLock::enterUnless). */
    explicit ScopedMessageThreadLock (const std::function<bool()>& giveUp)
        : held (MessageThreadLock::get().enterUnless (giveUp))
    {
    }

    ~ScopedMessageThreadLock()
    {
        if (held)
            MessageThreadLock::get().exit();
    }

    bool isHeld() const noexcept { return held; }

    ScopedMessageThreadLock (const ScopedMessageThreadLock&) = delete;
    ScopedMessageThreadLock& operator= (const ScopedMessageThreadLock&) = delete;

private:
    // Declared first: the calls it held back are made after the lock is let go.
    HostCallDeferral::Scope deferral;
    bool held = true;
};

/** Whether this thread holds MessageThreadLock (the message thread does while it runs the plug-in's
    code). Waits for nothing, so a render thread may ask. */
inline bool holdsMessageThread() noexcept
{
    return MessageThreadLock::get().isHeldByCurrentThread();
}
