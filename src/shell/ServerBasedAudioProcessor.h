#pragma once

#include "shell/AudioProcessorAdapter.h"
#include "shell/GlobalPluginProcessor.h"

/** An instance joined to the process-wide server; writes and reads the instance's state chunk: the
    magic number, the instance block, then the block of the instance's group.
    The destructor leaves the server with the message thread held, and keeps it held until the whole
    processor is destroyed. */
class ServerBasedAudioProcessor : public AudioProcessorAdapter
{
public:
    /** The global processor's factory builds the server's global processor when this instance is the
        first (see connectToServer). */
    ServerBasedAudioProcessor (EditorFactory makeEditor, GlobalPluginProcessor::Factory makeGlobalProcessor);
    ~ServerBasedAudioProcessor() override;

    GlobalPluginProcessor* getGlobalProcessor() const noexcept { return globalProcessor; }

    /** Host threads. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

protected:
    /** Joins the server (creating it for the first instance) and takes its global processor. Called
        while the processor is built, with the message thread held (ZolAudioProcessor::createInstance). */
    void connectToServer();

    GlobalPluginProcessor* globalProcessor = nullptr;

private:
    const GlobalPluginProcessor::Factory makeGlobalProcessor;
};
