#pragma once

#include "framework/GlobalPluginProcessor.h"

/** The program's global processor.

    Scaffold: stands for the settings, the solo manager, the eight instance groups and the
    auto-placement manager, which are not built yet. It exists so that the server builds and deletes
    its global processor at the right moments; its state calls read and write nothing. */
class ZolGlobalProcessor : public GlobalPluginProcessor
{
public:
    explicit ZolGlobalProcessor (PluginInstanceDatabase& database);
    ~ZolGlobalProcessor() override;

    void saveGlobalState (juce::OutputStream& stream, int group) override;
    void reloadGlobalState (juce::InputStream& stream, int group) override;

private:
    PluginInstanceDatabase& database;

    JUCE_DECLARE_NON_COPYABLE (ZolGlobalProcessor)
};
