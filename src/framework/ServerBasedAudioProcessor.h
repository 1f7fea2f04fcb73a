#pragma once

#include "framework/AudioProcessorAdapter.h"
#include "framework/GlobalPluginProcessor.h"

/** An instance joined to the process-wide server; writes and reads the instance's state chunk.
    Scaffold: the chunk holds the instance block only until the group blocks arrive.
    The destructor leaves the server with the message thread held, and keeps it held until the whole
    processor is destroyed. */
class ServerBasedAudioProcessor : public AudioProcessorAdapter
{
public:
    ServerBasedAudioProcessor() = default;
    ~ServerBasedAudioProcessor() override;

    GlobalPluginProcessor* getGlobalProcessor() const noexcept { return globalProcessor; }

protected:
    /** Joins the server (creating it for the first instance) and takes its global processor. Called
        while the processor is built, with the message thread held (ZolAudioProcessor::createInstance). */
    void connectToServer();

    GlobalPluginProcessor* globalProcessor = nullptr;
};
