#pragma once

#include "shell/ServerBasedAudioProcessor.h"

/** The plug-in's own instance: registers the instance parameters, joins the server, installs the chain
    and reports the fixed latency. */
class ZolAudioProcessor : public ServerBasedAudioProcessor
{
public:
    /** The editor's factory comes from above (the plug-in layer); the global processor's is the
        processor's own. */
    explicit ZolAudioProcessor (EditorFactory makeEditor);
    ~ZolAudioProcessor() override;

    /** Serialises the creation of instances across the whole process. */
    static juce::CriticalSection initializationLock;

    /** The creation function of every host wrapper: builds one instance under the initialisation lock,
        with the editor the factory builds (none without one). Any thread; a thread other than the
        message thread waits for the message thread's lock first, so the message loop must be running. */
    static ZolAudioProcessor* createInstance (EditorFactory makeEditor = {});
};
