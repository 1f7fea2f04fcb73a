// A child process's pipe is closed once, whether or not its output was read. This executable replaces
// close, fclose, pipe and fork for the whole process (JUCE's code is compiled into it), so that a second
// close of a number, which in a host closes whatever another thread opened with it in between, is seen.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
// The process's closes of the numbers of the watched child's pipe. A forked child writes only its own copy.
struct PipeCloses
{
    bool watching = false;
    int readEnd = -1;
    int writeEnd = -1;
    int readEndCloses = 0;
    int writeEndCloses = 0;
    int closesOfClosedNumbers = 0;
};

PipeCloses closes;

void countClose (int number)
{
    if (!closes.watching)
        return;

    if (fcntl (number, F_GETFD) == -1)
        ++closes.closesOfClosedNumbers;

    closes.readEndCloses += number == closes.readEnd ? 1 : 0;
    closes.writeEndCloses += number == closes.writeEnd ? 1 : 0;
}

// The sanitizers' runtimes make pipes of their own (to probe memory) at any call: the child's pipe is
// the last one made before the fork that starts it.
int lastPipe[2] = {-1, -1};
} // namespace

extern "C" int pipe (int numbers[2])
{
    const auto result = (int) syscall (SYS_pipe2, numbers, 0);

    if (result == 0)
    {
        lastPipe[0] = numbers[0];
        lastPipe[1] = numbers[1];
    }

    return result;
}

extern "C" pid_t fork()
{
    static const auto real = reinterpret_cast<pid_t (*)()> (dlsym (RTLD_NEXT, "fork"));

    if (closes.watching)
    {
        closes.readEnd = lastPipe[0];
        closes.writeEnd = lastPipe[1];
    }

    return real();
}

extern "C" int close (int number)
{
    countClose (number);
    return (int) syscall (SYS_close, number);
}

// fclose closes the FILE's number inside the C library, where no call of close is seen.
extern "C" int fclose (FILE* file)
{
    static const auto real = reinterpret_cast<int (*) (FILE*)> (dlsym (RTLD_NEXT, "fclose"));

    if (file != nullptr)
        countClose (fileno (file));

    return real (file);
}

namespace
{
// Far beyond what /bin/echo takes even on a loaded machine: only a hung child reaches it.
constexpr int childLimitMs = 60000;

struct PipeCase
{
    const char* name;
    bool outputRead;
};

void PrintTo (const PipeCase& pipeCase, std::ostream* out)
{
    *out << pipeCase.name;
}

class ChildProcessPipe : public testing::TestWithParam<PipeCase>
{
};

TEST_P (ChildProcessPipe, EachEndIsClosedOnce)
{
    closes = {};
    closes.watching = true;
    {
        juce::ChildProcess child;
        ASSERT_TRUE (child.start ("/bin/echo lumaris", juce::ChildProcess::wantStdOut));
        // As JUCE's X11 code reads gsettings: wait for the end, then read.
        ASSERT_TRUE (child.waitForProcessToFinish (childLimitMs));

        if (GetParam().outputRead)
            EXPECT_EQ (child.readAllProcessOutput().trim(), "lumaris");
    }
    closes.watching = false;
    const auto readEndStillOpen = closes.readEnd >= 0 && fcntl (closes.readEnd, F_GETFD) != -1;

    ASSERT_GE (closes.readEnd, 0) << "the child was started without a pipe";
    EXPECT_EQ (closes.closesOfClosedNumbers, 0);
    EXPECT_EQ (closes.readEndCloses, 1);
    EXPECT_EQ (closes.writeEndCloses, 1);
    EXPECT_FALSE (readEndStillOpen);
}

INSTANTIATE_TEST_SUITE_P (Cases, ChildProcessPipe,
                          testing::Values (PipeCase{"OutputRead", true}, PipeCase{"OutputNotRead", false}),
                          [] (const testing::TestParamInfo<PipeCase>& info)
                          { return std::string (info.param.name); });
} // namespace
