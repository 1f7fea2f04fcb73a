#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class PluginInstanceDatabase;

/** The process-wide processor that holds what all instances share. */
class GlobalPluginProcessor
{
public:
    virtual ~GlobalPluginProcessor() = default;

    /** Writes the block of the given group (1 to 8). */
    virtual void saveGlobalState (juce::OutputStream& stream, int group) = 0;

    /** Reads a block into the given group (1 to 8). */
    virtual void reloadGlobalState (juce::InputStream& stream, int group) = 0;
};

/** Builds the program's global processor for a new server; defined by the program, not the framework.
    Called only while the server is built, on that thread, with AudioPluginServer::serverLock held. */
std::unique_ptr<GlobalPluginProcessor> createGlobalPluginProcessor (PluginInstanceDatabase& database);
