#pragma once

#include "PluginModule.h"

#include <string>

namespace vst3caller
{
/** Runs the VST3's row of the table of a host's UI thread waiting for its other thread
    (testhost/HostWaitRows.h): editors on frames with a run loop that the calling thread serves, instances
    with a component handler of the host's; false when there is no such row. */
bool runHostWaitRow (const PluginModule& module, const std::string& row, const std::string& snapshotTool);

/** The rows' names, for the usage line. */
std::string hostWaitRowNames();
} // namespace vst3caller
