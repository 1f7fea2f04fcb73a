#pragma once

#include <functional>
#include <string>
#include <vector>

// Cases run with the VST3's and the LV2's copies of the plug-in loaded in one process, a table a subject:
// xErrorCases() (XErrorCases.cpp), displayListCases() (DisplayListCases.cpp), childProcessCases()
// (ChildProcessCases.cpp). Free of Xlib, whose macros clash with the SDK's names; the helpers the cases
// share are in PluginCopies.h.
namespace vst3caller
{
struct Plugins;

/** What a case needs of X before it runs. */
enum class HostX
{
    oneThread,      // the host's display and handler
    severalThreads, // the same after XInitThreads
    none            // no display of the host's at all
};

struct CopiesCase
{
    const char* name;
    std::function<void (Plugins&)> run;
    HostX hostX = HostX::oneThread;
};

using CopiesCases = std::vector<CopiesCase>;

/** A host's own X error handlers beside the plug-in's editors, and the libraries that stay mapped under
    a handler of theirs (`--x-errors <case>`). */
const CopiesCases& xErrorCases();

/** libXext's lists of displays, one per extension for the whole process: each copy's display kept, and
    instances made and released beside a host that opens and closes displays of its own
    (`--display-lists <case>`). */
const CopiesCases& displayListCases();

/** The child processes the copies' set-up starts (`--child-processes <case>`). */
const CopiesCases& childProcessCases();

/** The cases' names, for the usage line. */
std::string copiesCaseNames (const CopiesCases& cases);

/** Loads the VST3 bundle and the LV2's library in one process, sets X up as the case named needs and
    runs it. Returns the process's exit status. */
int runCopiesCase (const CopiesCases& cases, const std::string& name, const std::string& vst3Bundle,
                   const std::string& lv2Library);
} // namespace vst3caller
