#pragma once

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace testhost
{
/** Ends the process with a failure when what it watches makes no progress within the limit, after
    printing every thread's stack: only a hang takes that long. Progress is marked by progress(), and
    the watch ends with the object. The limit is counted as FaultLimit counts it: time the process's
    threads spent waiting for a busy machine's processors does not count, so a limit sized by the work
    on an idle machine holds on a loaded one, and a deadlock ends there. */
class Watchdog
{
public:
    /** How the watch tells a hang from slow work. */
    enum class Judge
    {
        /** Only progress() counts. */
        steps,
        /** A stretch of `limit` in which the process's threads used processor time counts too: slow work
            (the sanitizer build on a loaded machine) goes on, only threads that all wait are hung. */
        stepsOrProcessorTime
    };

    Watchdog (std::string what, std::chrono::seconds limit, Judge judge = Judge::steps);
    ~Watchdog();

    /** The watched work moved on: the limit starts again. Any thread. */
    void progress();

private:
    void watch();

    const std::string what;
    const std::chrono::seconds limit;
    const Judge judge;
    std::mutex lock;
    std::condition_variable condition;
    bool done = false;
    std::uint64_t steps = 0;
    std::thread thread;
};

/** The processor time this process's threads have used so far (user and system), or a live child's
    with its id. */
std::chrono::milliseconds processorTime (int process = 0);

/** This thread's id, as /proc/self/task names it. */
int currentThreadId();

/** True while the thread `id` of this process sleeps in a futex wait, as a thread blocked on a lock or
    waiting for an event does. */
bool sleepsInLockWait (int id);

/** Prints every thread of this process with its stack (through gdb where it is installed; otherwise
    each thread's name and the system call it sits in). */
void printEveryThreadsStack();
} // namespace testhost
