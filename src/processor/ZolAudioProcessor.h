#pragma once

#include "framework/ServerBasedAudioProcessor.h"

/** The plug-in's own instance: registers the instance parameters, joins the server, installs the chain
    and reports the fixed latency. */
class ZolAudioProcessor : public ServerBasedAudioProcessor
{
public:
    ZolAudioProcessor();
    ~ZolAudioProcessor() override;

    /** Serialises the creation of instances across the whole process. */
    static juce::CriticalSection initializationLock;

    /** The creation function of every host wrapper: builds one instance under the initialisation lock.
        Any thread; a thread other than the message thread waits for the message thread's lock first,
        so the message loop must be running. */
    static ZolAudioProcessor* createInstance();
};
