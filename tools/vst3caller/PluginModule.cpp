/*
 * Loads a VST3 bundle's shared library the way a host does and hands out its factory. The
 * constructor finds a .so under the bundle's architecture folder, dlopens it, calls ModuleEntry
 * and takes the factory from GetPluginFactory. Any failure leaves a message in error and a null
 * factory. The destructor releases the factory and calls ModuleExit but never calls dlclose, so
 * the library stays mapped.
 */
#include "PluginModule.h"

#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/utsname.h>

namespace vst3caller
{
namespace
{
/** The bundle's library for this machine: Contents/<architecture>-linux/<name>.so. */
std::string findLibrary (const std::string& bundlePath, std::string& fileName)
{
    utsname machine{};
    uname (&machine);
    // The machine field of uname names the folder, e.g. x86_64 gives Contents/x86_64-linux.
    const auto folder = bundlePath + "/Contents/" + machine.machine + "-linux";
    DIR* dir = opendir (folder.c_str());
    if (dir == nullptr)
        return {};
    std::string found;
    while (const dirent* entry = readdir (dir))
    {
        const std::string name = entry->d_name;
        // The size check rules out a bare ".so" name. The first match in readdir's order wins.
        // When nothing matches, fileName is left as it was and an empty path comes back.
        if (name.size() > 3 && name.compare (name.size() - 3, 3, ".so") == 0)
        {
            fileName = name;
            found = folder + "/" + name;
            break;
        }
    }
    closedir (dir);
    return found;
}
} // namespace

PluginModule::PluginModule (const std::string& bundlePath)
{
    const auto path = findLibrary (bundlePath, libraryFileName);
    if (path.empty())
    {
        error = "no library in " + bundlePath;
        return;
    }
    // RTLD_NOW resolves every symbol here, so a missing one fails the load rather than a later
    // call.
    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        error = dlerror();
        return;
    }
    using Entry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<Entry> (dlsym (library, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (library, "GetPluginFactory"));
    if (entry == nullptr || getFactory == nullptr || !entry (library))
    {
        error = "the library's ModuleEntry or GetPluginFactory failed";
        return;
    }
    factory = getFactory();
    if (factory == nullptr)
        error = "GetPluginFactory gave no factory";
}

PluginModule::~PluginModule()
{
    if (factory != nullptr)
        factory->release();
    if (library != nullptr)
        if (auto exit = reinterpret_cast<bool (*)()> (dlsym (library, "ModuleExit")))
            exit();
}

void* PluginModule::findSymbol (const char* name) const
{
    return library != nullptr ? dlsym (library, name) : nullptr;
}

bool PluginModule::findClass (const char* category, Steinberg::TUID classId) const
{
    // The null check in the loop condition makes a module that failed to load answer false.
    // Classes whose info can't be read are skipped, and the first class of the category wins.
    for (Steinberg::int32 i = 0; factory != nullptr && i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo info{};
        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::strcmp (info.category, category) == 0)
        {
            std::memcpy (classId, info.cid, sizeof (Steinberg::TUID));
            return true;
        }
    }
    return false;
}
} // namespace vst3caller
