#include "shell/ServerBasedAudioProcessor.h"
#include "shell/AudioPluginServer.h"
#include "framework/ScopedMessageThreadLock.h"
#include "parameters/ZolPluginParameters.h"

ServerBasedAudioProcessor::ServerBasedAudioProcessor (EditorFactory makeEditor,
                                                      GlobalPluginProcessor::Factory globalProcessorFactory)
    : AudioProcessorAdapter (std::move (makeEditor)), makeGlobalProcessor (std::move (globalProcessorFactory))
{
}

ServerBasedAudioProcessor::~ServerBasedAudioProcessor()
{
    // Kept until the whole processor is gone: the chain, timers and parameters are torn down below.
    holdMessageThreadUntilDestroyed();

    if (globalProcessor != nullptr)
    {
        AudioPluginServer::disconnectPluginInstance (getPluginInstance());
        globalProcessor = nullptr;
    }
}

void ServerBasedAudioProcessor::connectToServer()
{
    AudioPluginServer::connectPluginInstance (getPluginInstance(), makeGlobalProcessor);
    auto* server = AudioPluginServer::getInstance();
    globalProcessor = server != nullptr ? server->getGlobalProcessor() : nullptr;
}

void ServerBasedAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    juce::MemoryOutputStream stream (destData, false);
    getStateHandler().writeState (stream);

    const int group = ZOL::PluginInstance::validGroupNumber (
        getInstanceParameters().getValue<int> (ZOL::PluginInstance::Group));
    if (globalProcessor != nullptr)
        globalProcessor->saveGlobalState (stream, group);
}

void ServerBasedAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 4)
        return;

    const ScopedMessageThreadLock messageThreadLock;
    juce::MemoryInputStream stream (data, (size_t) sizeInBytes, true);
    if (!getStateHandler().readState (stream))
    {
        // A damaged chunk keeps what was read before the fault: that must sound at once too.
        bringChainUpToDate();
        return;
    }

    // The group number decides which group gets the rest of the chunk; a number no group has is
    // read as group 1 and stored corrected, and the group block is still consumed.
    auto& instanceParameters = getInstanceParameters();
    const int stored = instanceParameters.getValue<int> (ZOL::PluginInstance::Group);
    const int group = ZOL::PluginInstance::validGroupNumber (stored);
    if (group != stored)
        instanceParameters.setValue (ZOL::PluginInstance::Group, group, juce::sendNotification);

    if (globalProcessor != nullptr)
        globalProcessor->reloadGlobalState (stream, group);

    bringChainUpToDate();
}
