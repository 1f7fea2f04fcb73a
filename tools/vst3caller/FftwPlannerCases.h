#pragma once

#include <string>

namespace vst3caller
{
/** The plug-in, which carries an FFTW of its own, beside a host's use of the process's shared FFTW: the
    case named (`--fftw-planner <case>`, the names in usage()), with the VST3 bundle and the LV2's
    library. Needs no display. Returns the process's exit status. */
int runFftwPlannerCase (const std::string& name, const std::string& vst3Bundle,
                        const std::string& lv2Library);

/** The names of the cases, for the usage line. */
std::string fftwPlannerCaseNames();
} // namespace vst3caller
