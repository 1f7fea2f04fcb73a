/*
 * Owns the process-wide state the server builds once: the settings, the solo manager, one
 * InstanceGroup per group number, and the manager that places new instances on group 1's stage.
 * Group number n lives at array index n - 1. Save, restore and the group lookups pass the number
 * through validGroupNumber first.
 */
#include "processor/ZolGlobalProcessor.h"
#include "shell/AudioPluginServer.h"
#include "parameters/ZolPluginParameters.h"

ZolGlobalProcessor::ZolGlobalProcessor (PluginInstanceDatabase& d) : database (d), soloManager (d)
{
    for (int g = 1; g <= ZOL::PluginInstance::numGroups; ++g)
        groups.add (new InstanceGroup (settings));

    // Built after the groups because it listens to group 1's parameters.
    uninitializedInstanceManager =
        std::make_unique<UninitializedInstanceManager> (database, groups.getFirst()->getParameters());
}

std::unique_ptr<GlobalPluginProcessor> ZolGlobalProcessor::create (PluginInstanceDatabase& database)
{
    return std::make_unique<ZolGlobalProcessor> (database);
}

ZolGlobalProcessor::~ZolGlobalProcessor()
{
    // Reset before the groups, so it stops listening to group 1's parameters before they go.
    uninitializedInstanceManager = nullptr;

    // Groups are deleted last to first.
    for (int g = groups.size(); --g >= 0;)
        groups.remove (g);
}

ZolGlobalProcessor* ZolGlobalProcessor::getInstance()
{
    auto* server = AudioPluginServer::getInstance();
    return server != nullptr ? dynamic_cast<ZolGlobalProcessor*> (server->getGlobalProcessor()) : nullptr;
}

InstanceGroup* ZolGlobalProcessor::getGroup (int group) const noexcept
{
    return group >= 1 && group <= groups.size() ? groups.getUnchecked (group - 1) : nullptr;
}

void ZolGlobalProcessor::saveGlobalState (juce::OutputStream& stream, int group)
{
    getGroup (ZOL::PluginInstance::validGroupNumber (group))->getParameters().writeValuesToStream (stream);
}

void ZolGlobalProcessor::reloadGlobalState (juce::InputStream& stream, int group)
{
    getGroup (ZOL::PluginInstance::validGroupNumber (group))
        ->getParameters()
        .readValuesFromStream (stream, ParameterSaver::notifyAll);
}

PluginParameters* ZolGlobalProcessor::getGroupParameters (int group)
{
    // Null while the groups are being taken down.
    auto* g = getGroup (ZOL::PluginInstance::validGroupNumber (group));
    return g != nullptr ? &g->getParameters() : nullptr;
}

RoomRenderPipeline* ZolGlobalProcessor::getRenderPipeline (int group)
{
    auto* g = getGroup (ZOL::PluginInstance::validGroupNumber (group));
    return g != nullptr ? &g->getRenderPipeline() : nullptr;
}

void ZolGlobalProcessor::bringSoloModeUpToDate()
{
    // Runs the solo manager's timer callback and delivers its pending change message now, so the
    // flag and its listeners are current without waiting for the timer.
    soloManager.timerCallback();
    soloManager.getBroadcaster().dispatchPendingMessages();
}
