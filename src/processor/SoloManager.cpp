/*
 * Keeps one process-wide solo flag: the constructor watches the Solo parameter id and joins the
 * database, each added instance's parameters report here, and every change or removal rescans all
 * instances and broadcasts only when the flag flips.
 */
#include "processor/SoloManager.h"
#include "framework/PluginInstance.h"
#include "parameters/ZolPluginParameters.h"

SoloManager::SoloManager (PluginInstanceDatabase& instanceDatabase) : database (instanceDatabase)
{
    watch (ZOL::PluginInstance::Solo.id);
    database.addListener (this);
}

SoloManager::~SoloManager()
{
    database.removeListener (this);
}

void SoloManager::pluginWasAdded (PluginInstance& instance)
{
    instance.getParameters().addListener (this);
}

void SoloManager::pluginWasDeleted (PluginInstance& instance)
{
    instance.getParameters().getChangeBroadcaster().removeListener (this);
    handleParameterChange();
}

void SoloManager::handleParameterChange()
{
    bool anySoloed = false;
    // The scan stops at the first soloed instance; null slots are skipped.
    for (int i = 0; i < database.getNumInstances() && !anySoloed; ++i)
        if (auto* instance = database.getInstance (i))
            anySoloed = instance->getParameters().getValue<bool> (ZOL::PluginInstance::Solo);

    if (soloMode.exchange (anySoloed) != anySoloed)
        broadcaster.sendChangeMessage();
}
