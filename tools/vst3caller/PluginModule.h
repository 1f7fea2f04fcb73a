#pragma once

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

namespace vst3caller
{
/** A VST3 bundle's library, loaded as a host loads it: dlopen, ModuleEntry, GetPluginFactory. The
    library stays loaded for the life of the process (as most hosts keep it). */
class PluginModule
{
public:
    explicit PluginModule (const std::string& bundlePath);
    ~PluginModule();

    PluginModule (const PluginModule&) = delete;
    PluginModule& operator= (const PluginModule&) = delete;

    bool isLoaded() const { return factory != nullptr; }
    const std::string& getError() const { return error; }

    /** The library's file name, by which the watchers tell the plug-in's calls from the caller's. */
    const std::string& getLibraryFileName() const { return libraryFileName; }

    /** Finds the first class of the category ("Audio Module Class" for processors). */
    bool findClass (const char* category, Steinberg::TUID classId) const;

    Steinberg::IPluginFactory* getFactory() const { return factory; }

    /** A function the library exports by this name, or null. */
    void* findSymbol (const char* name) const;

    /** The library's handle from dlopen(), or null. */
    void* getLibrary() const { return library; }

private:
    void* library = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    std::string libraryFileName, error;
};
} // namespace vst3caller
