#pragma once

#include <string>

namespace vst3caller
{
/** A host that offers the plug-in's editor no run loop (JUCE's own message thread then serves it), in
    the shape named (`--no-run-loop <host>`): how its resizeView() reaches its window. Runs every case of
    the table in NoRunLoopCases.cpp with that host, on the test build. `--no-run-loop beside-instances`
    instead runs editors with no run loop beside instances made and released, on any build. Needs an X
    display; returns the process's exit status. */
int runNoRunLoopCases (const std::string& hostName, const std::string& vst3Bundle);

/** The hosts' names, and beside-instances, for the usage line. */
std::string noRunLoopHostNames();
} // namespace vst3caller
