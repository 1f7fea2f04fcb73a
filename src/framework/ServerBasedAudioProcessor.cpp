#include "framework/ServerBasedAudioProcessor.h"
#include "framework/AudioPluginServer.h"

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
    AudioPluginServer::connectPluginInstance (getPluginInstance());
    auto* server = AudioPluginServer::getInstance();
    globalProcessor = server != nullptr ? server->getGlobalProcessor() : nullptr;
}
