#include "Watchdog.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include <dirent.h>
#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testhost
{
Watchdog::Watchdog (std::string whatIsWatched, std::chrono::seconds limitWithoutProgress)
    : what (std::move (whatIsWatched)), limit (limitWithoutProgress), thread ([this] { watch(); })
{
}

Watchdog::~Watchdog()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        done = true;
    }
    condition.notify_all();
    thread.join();
}

void Watchdog::progress()
{
    {
        const std::lock_guard<std::mutex> l (lock);
        ++steps;
    }
    condition.notify_all();
}

void Watchdog::watch()
{
    std::unique_lock<std::mutex> l (lock);
    for (;;)
    {
        const auto seen = steps;
        if (condition.wait_for (l, limit, [&] { return done || steps != seen; }))
        {
            if (done)
                return;
            continue;
        }
        std::cout << "FAIL: " << what << " for " << limit.count()
                  << " s: hung. Every thread's stack:" << std::endl;
        printEveryThreadsStack();
        std::cout << "FAIL: " << what << ": hung" << std::endl;
        std::_Exit (1);
    }
}

int currentThreadId()
{
    return (int) syscall (SYS_gettid);
}

bool sleepsInLockWait (int id)
{
    std::ifstream call ("/proc/self/task/" + std::to_string (id) + "/syscall");
    long number = -1;
    std::string address, operation;
    if (id == 0 || !(call >> number >> address >> operation) || number != SYS_futex)
        return false;
    // Waking the waiters of a lock it lets go is a futex call too, and no wait.
    const auto command = std::stoul (operation, nullptr, 16) & FUTEX_CMD_MASK;
    return command == FUTEX_WAIT || command == FUTEX_WAIT_BITSET || command == FUTEX_LOCK_PI
           || command == FUTEX_WAIT_REQUEUE_PI;
}

void printEveryThreadsStack()
{
    // gdb is a child of this process, which Yama's default scope would not let it attach to.
    prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    const auto pid = std::to_string (getpid());
    if (std::system ("command -v gdb >/dev/null 2>&1") == 0
        && std::system (("gdb -p " + pid + " -batch -nx -q -ex 'set pagination off'"
                         + " -ex 'thread apply all bt 40' </dev/null 2>&1")
                            .c_str())
               == 0)
        return;

    std::cout << "(gdb could not attach: each thread's name and system call)" << std::endl;
    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (const auto* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;
            const std::string task = std::string ("/proc/self/task/") + entry->d_name;
            std::string name, call;
            std::getline (std::ifstream (task + "/comm"), name);
            std::getline (std::ifstream (task + "/syscall"), call);
            std::cout << "  thread " << entry->d_name << " (" << name << "): " << call << std::endl;
        }
        closedir (tasks);
    }
}
} // namespace testhost
