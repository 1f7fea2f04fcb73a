#include "processor/ZolGlobalProcessor.h"

std::unique_ptr<GlobalPluginProcessor> createGlobalPluginProcessor (PluginInstanceDatabase& database)
{
    return std::make_unique<ZolGlobalProcessor> (database);
}

ZolGlobalProcessor::ZolGlobalProcessor (PluginInstanceDatabase& instanceDatabase)
    : database (instanceDatabase)
{
}

ZolGlobalProcessor::~ZolGlobalProcessor() = default;

void ZolGlobalProcessor::saveGlobalState (juce::OutputStream&, int) {}

void ZolGlobalProcessor::reloadGlobalState (juce::InputStream&, int) {}
