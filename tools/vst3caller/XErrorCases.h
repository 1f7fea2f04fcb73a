#pragma once

#include <string>

namespace vst3caller
{
/** A host's own X error handlers beside the plug-in's editors, the VST3's and the LV2's copies of the
    plug-in in one process: the case named (`--x-errors <case>`, the names in usage()), with the VST3
    bundle and the LV2's library. Needs an X display. Returns the process's exit status. */
int runXErrorCase (const std::string& name, const std::string& vst3Bundle, const std::string& lv2Library);

/** The names of the cases, for the usage line. */
std::string xErrorCaseNames();
} // namespace vst3caller
