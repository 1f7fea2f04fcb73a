/*
 * Loads an LV2 library, reads its port indices from the bundle's dsp.ttl, and keeps descriptor 0
 * only when the lv2_descriptor entry and those ports are both found; otherwise descriptor stays
 * null.
 */
#include "Lv2Library.h"

#include "PluginTurtle.h"

#include <juce_core/juce_core.h>

#include <dlfcn.h>

namespace lv2caller
{
Lv2Library::Lv2Library (const std::string& libraryPath)
    : bundle (juce::File (libraryPath).getParentDirectory().getFullPathName().toStdString() + "/")
{
    const auto turtle = juce::File (bundle + "dsp.ttl").loadFileAsString().toStdString();
    handle = dlopen (libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    using DescriptorFunction = const LV2_Descriptor* (*) (uint32_t);
    const auto function =
        handle != nullptr ? reinterpret_cast<DescriptorFunction> (dlsym (handle, "lv2_descriptor")) : nullptr;
    // readPorts runs only once the entry point exists, and function(0) only once readPorts
    // succeeds.
    descriptor = function != nullptr && PluginTurtle::readPorts (turtle, ports) ? function (0) : nullptr;
}
} // namespace lv2caller
