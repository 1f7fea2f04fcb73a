#include "framework/ServerBasedAudioProcessor.h"

ServerBasedAudioProcessor::~ServerBasedAudioProcessor()
{
    globalProcessor = nullptr;
}

void ServerBasedAudioProcessor::connectToServer()
{
    globalProcessor = nullptr;
}
