#pragma once

#include "RawLv2Instance.h"

#include <string>

namespace lv2caller
{
/** Runs the LV2's row of the table of a host's UI thread waiting for its other thread
    (testhost/HostWaitRows.h): editors with instance access idled by the calling thread; false when there
    is no such row. `library` is the plug-in's, from dlopen; `gainUri` Output Gain's parameter. */
bool runHostWaitRow (void* library, const LV2_Descriptor& descriptor, const PortIndices& ports,
                     const std::string& bundlePath, const std::string& gainUri, const std::string& row,
                     const std::string& snapshotTool);

/** The rows' names, for the usage line. */
std::string hostWaitRowNames();
} // namespace lv2caller
