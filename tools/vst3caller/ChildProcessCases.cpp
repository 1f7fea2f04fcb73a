// The child processes the plug-in's two copies start.

#include "Check.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "PluginCopies.h" // last: it includes Xlib

namespace vst3caller
{
namespace
{
/** The process's child processes, running or exited and not yet waited for. */
int childProcesses()
{
    int count = 0;
    const auto self = getpid();
    DIR* processes = opendir ("/proc");
    if (processes == nullptr)
        return -1;
    while (const auto* entry = readdir (processes))
    {
        std::ifstream stat (std::string ("/proc/") + entry->d_name + "/stat");
        std::string line;
        // pid (name) state ppid ...: the name may hold spaces and parentheses.
        const auto nameEnd = std::getline (stat, line) ? line.rfind (')') : std::string::npos;
        if (nameEnd == std::string::npos)
            continue;
        std::istringstream rest (line.substr (nameEnd + 1));
        char state = 0;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == self)
            ++count;
    }
    closedir (processes);
    return count;
}

/** Under tests/host/with_unanswering_gsettings.sh, whose gsettings never answers: JUCE asks it for the
    theme and the display scale at each set-up and waits a while for each answer. Each copy's only
    instance made and released, twice, must leave no child process behind, running or unreaped. */
void unansweredGsettings (Plugins& plugins)
{
    const auto* log = std::getenv ("LUMARIS_GSETTINGS_LOG");
    if (log == nullptr)
    {
        testhost::check (false, "run under with_unanswering_gsettings.sh");
        return;
    }
    for (int round = 0; round < 2; ++round)
        for (const auto format : {Format::vst3, Format::lv2})
        {
            const bool made = makeAndRelease (plugins, format);
            const auto left = childProcesses();
            testhost::check (made && left == 0, std::string (nameOf (format)) + " instance released leaves "
                                                    + std::to_string (left) + " child processes behind");
        }
    std::ifstream started (log);
    int asked = 0;
    for (std::string line; std::getline (started, line);)
        ++asked;
    testhost::check (asked >= 4, std::to_string (asked) + " gsettings asked, at least one a set-up");
}
} // namespace

const CopiesCases& childProcessCases()
{
    static const CopiesCases cases = {{"unanswered-gsettings", unansweredGsettings}};
    return cases;
}
} // namespace vst3caller
