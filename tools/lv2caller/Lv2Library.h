#pragma once

#include "RawLv2Instance.h"

#include <string>

namespace lv2caller
{
/** The LV2's library loaded beside another host's code (the VST3 caller's), its descriptor and what an
    instance needs, from the library's bundle. The library stays loaded for the life of the process. */
struct Lv2Library
{
    explicit Lv2Library (const std::string& libraryPath);

    std::string bundle;
    void* handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    PortIndices ports;
    UridMap uridMap;
};
} // namespace lv2caller
