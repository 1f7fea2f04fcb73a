#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class PluginInstanceDatabase;

/** The process-wide processor that holds what all instances share. */
class GlobalPluginProcessor
{
public:
    /** Builds the program's global processor for a new server, on the server's database. The program
        hands it down with each instance it builds (the shell knows no program); called only while the
        server is built, on that thread, with AudioPluginServer::serverLock held. */
    using Factory = std::function<std::unique_ptr<GlobalPluginProcessor> (PluginInstanceDatabase&)>;

    virtual ~GlobalPluginProcessor() = default;

    /** Writes the block of the given group (1 to 8). */
    virtual void saveGlobalState (juce::OutputStream& stream, int group) = 0;

    /** Reads a block into the given group (1 to 8). */
    virtual void reloadGlobalState (juce::InputStream& stream, int group) = 0;
};
