#include "Watchdog.h"

#include "FaultLimit.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <dirent.h>
#include <linux/futex.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testhost
{
namespace
{
// Threads that all wait use next to none of a stretch (timer threads waking now and then: a quarter of a
// second in two minutes); one that works, even at a tenth of a core, uses a tenth of it.
constexpr int busyShareDivisor = 40;
} // namespace

Watchdog::Watchdog (std::string whatIsWatched, std::chrono::seconds limitWithoutProgress, Judge howJudged)
    : what (std::move (whatIsWatched)), limit (limitWithoutProgress), judge (howJudged),
      thread ([this] { watch(); })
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
    // As often as FaultLimit reads the threads' figures: a thread that ends between two reads takes its
    // waits since the first with it, which the count then does not leave out.
    constexpr auto lookEvery = std::chrono::milliseconds (100);
    auto since = std::chrono::steady_clock::now();
    auto usedBefore = processorTime();
    FaultLimit hang (limit);
    std::unique_lock<std::mutex> l (lock);
    for (auto seen = steps;;)
    {
        condition.wait_for (l, lookEvery, [&] { return done || steps != seen; });
        if (done)
            return;
        const bool moved = steps != seen;
        seen = steps;
        // The process's figures are read with the lock let go: progress() never waits for them.
        l.unlock();
        const auto restart = [&]
        {
            hang.restart();
            since = std::chrono::steady_clock::now();
            usedBefore = processorTime();
        };
        if (moved)
            restart();
        bool hung = !moved && hang.reached();
        if (hung && judge == Judge::stepsOrProcessorTime
            && processorTime() - usedBefore
                   >= std::chrono::duration_cast<std::chrono::milliseconds> (limit) / busyShareDivisor)
        {
            hung = false;
            restart();
        }
        l.lock();
        if (hung && !done)
            break;
    }
    l.unlock();
    const auto wall =
        std::chrono::duration_cast<std::chrono::seconds> (std::chrono::steady_clock::now() - since);
    std::cout << "FAIL: " << what << ": no progress for " << limit.count() << " s (" << wall.count()
              << " s on the clock, the rest waits for a processor)";
    if (judge == Judge::stepsOrProcessorTime)
        std::cout << ", with " << (processorTime() - usedBefore).count() << " ms of processor time";
    std::cout << ": hung. Every thread's stack:" << std::endl;
    printEveryThreadsStack();
    std::cout << "FAIL: " << what << ": hung" << std::endl;
    std::_Exit (1);
}

std::chrono::milliseconds processorTime (int process)
{
    // /proc/<id>/stat: the name in parentheses may hold spaces; utime and stime are the 12th and 13th
    // fields after it, in clock ticks.
    std::ifstream stat (process == 0 ? std::string ("/proc/self/stat")
                                     : "/proc/" + std::to_string (process) + "/stat");
    std::string text;
    std::getline (stat, text);
    const auto end = text.rfind (')');
    if (end == std::string::npos)
        return std::chrono::milliseconds (0);
    std::istringstream fields (text.substr (end + 1));
    std::string field;
    long long user = 0, system = 0;
    for (int i = 1; i <= 13 && fields >> field; ++i)
        if (i == 12)
            user = std::stoll (field);
        else if (i == 13)
            system = std::stoll (field);
    return std::chrono::milliseconds ((user + system) * 1000 / sysconf (_SC_CLK_TCK));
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
