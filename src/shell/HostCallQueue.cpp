#include "HostCallQueue.h"

#include "shell/PausePoint.h"

#include <thread>
#include <utility>

#include <pthread.h>
#include <unistd.h>

namespace
{
HostCallQueue* theQueue = nullptr;
} // namespace

HostCallQueue& HostCallQueue::get()
{
    static const bool made = []
    {
        // Never destroyed: a call in progress at the process's exit still finds it.
        theQueue = new HostCallQueue();
        // A fork while another thread holds the lock would leave the child's copy locked for good.
        pthread_atfork ([] { theQueue->lock.lock(); }, [] { theQueue->lock.unlock(); },
                        [] { theQueue->lock.unlock(); });
        return true;
    }();
    (void) made;
    return *theQueue;
}

void HostCallQueue::post (Owner owner, std::function<void()> call)
{
    bool start = false;
    {
        const std::lock_guard<std::mutex> held (lock);
        pending.push_back ({owner, std::move (call)});

        // A forked child has none of its parent's threads.
        if (serving && servingProcess != getpid())
            serving = false;

        if (!serving)
            serving = start = true, servingProcess = getpid();
    }

    if (start)
        std::thread ([this] { serve(); }).detach();
}

void HostCallQueue::drop (Owner owner)
{
    std::deque<Entry> dropped;
    {
        const std::lock_guard<std::mutex> held (lock);
        for (auto it = pending.begin(); it != pending.end();)
        {
            if (it->owner == owner)
            {
                dropped.push_back (std::move (*it));
                it = pending.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    // A call holds references to the host's objects; letting them go may call the host.
}

bool HostCallQueue::isIdle()
{
    const std::lock_guard<std::mutex> held (lock);
    return pending.empty() && (!serving || servingProcess != getpid());
}

void HostCallQueue::serve()
{
    for (;;)
    {
        PausePoint::reachFromSharedCode (PausePoint::hostCallQueueNext);
        Entry next;
        {
            const std::lock_guard<std::mutex> held (lock);
            if (!pending.empty())
            {
                next = std::move (pending.front());
                pending.pop_front();
            }
        }

        if (next.call)
        {
            next.call();
            continue;
        }

        // A post from here on finds this thread serving and starts none: the thread looks again as it
        // marks itself idle, under the lock a post takes.
        PausePoint::reachFromSharedCode (PausePoint::hostCallQueueFoundEmpty);
        const std::lock_guard<std::mutex> held (lock);
        if (pending.empty())
        {
            serving = false;
            return;
        }
    }
}
