#pragma once

#include "framework/AudioProcessorAdapter.h"
#include "framework/GlobalPluginProcessor.h"

/** An instance joined to the process-wide server; writes and reads the instance's state chunk.
    Scaffold: the server join arrives with the server; until then the global processor stays null and the
    chunk holds the instance block only. */
class ServerBasedAudioProcessor : public AudioProcessorAdapter
{
public:
    ServerBasedAudioProcessor() = default;
    ~ServerBasedAudioProcessor() override;

    GlobalPluginProcessor* getGlobalProcessor() const noexcept { return globalProcessor; }

protected:
    /** Joins the server (creating it for the first instance) and takes its global processor. */
    void connectToServer();

    GlobalPluginProcessor* globalProcessor = nullptr;
};
