#pragma once

#include <string>

namespace vst3caller
{
/** The plug-in's X display across the life of a host: its server restarted, DISPLAY pointed at another
    server, the process forked, many editors opened, its server gone under instances that play. The case
    named (`--display-life <case>`, the names in usage()), with the VST3 bundle and the LV2's library.
    Needs an X display; the cases that restart, change or end servers start their own. Returns the
    process's exit status. */
int runDisplayLifeCase (const std::string& name, const std::string& vst3Bundle,
                        const std::string& lv2Library);

/** The names of the cases, for the usage line. */
std::string displayLifeCaseNames();
} // namespace vst3caller
