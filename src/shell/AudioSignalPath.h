#pragma once

#include "framework/AudioProcessingComponent.h"
#include "framework/HostController.h"

#include <atomic>
#include <memory>

/** Owns one instance's chain and is the only place where it is (re-)initialised: under the path lock,
    with the host's processing suspended, on the calling thread or on its "AudioPath Initialization"
    thread. The render thread never takes the path lock. */
class AudioSignalPath
{
public:
    /** Runs exactly one initialisation with the pending configuration each time it is started. */
    class InitializationThread : public juce::Thread
    {
    public:
        explicit InitializationThread (AudioSignalPath& owner);
        ~InitializationThread() override;
        void run() override;

        /** Any thread, the render thread included: lock-free. */
        void setPendingConfiguration (const PlaybackConfiguration& configuration) noexcept;
        PlaybackConfiguration getPendingConfiguration() const noexcept;

    private:
        AudioSignalPath& path;
        std::atomic<int> pendingRate{0}, pendingInputs{0}, pendingOutputs{0}, pendingBlockSize{0};
    };

    explicit AudioSignalPath (HostController& hostController);
    ~AudioSignalPath();

    /** Installs a chain and takes ownership; initialises it at once when the configuration is known. */
    void setSignalPath (AudioProcessingComponent* chain);

    /** Host or initialisation thread: re-initialises the chain for the configuration. */
    void initialize (const PlaybackConfiguration& newConfiguration);

    /** Starts the initialisation thread for the configuration (the render thread may call this). */
    void initializeInBackground (const PlaybackConfiguration& newConfiguration);

    AudioProcessingComponent* getSignalPath() const noexcept { return chain.get(); }
    const PlaybackConfiguration& getConfiguration() const noexcept { return configuration; }
    InitializationThread& getInitializationThread() noexcept { return initializationThread; }
    juce::CriticalSection& getLock() noexcept { return pathLock; }

    static constexpr int initializationThreadPriority = 8;

private:
    void setSuspended (bool shouldBeSuspended);
    /** True when it initialised the chain for a complete configuration. */
    bool reinitialise (const PlaybackConfiguration* givenOrNullForPending);

    HostController& host;
    std::unique_ptr<AudioProcessingComponent> chain;
    PlaybackConfiguration configuration;
    InitializationThread initializationThread;
    juce::CriticalSection pathLock;

    JUCE_DECLARE_NON_COPYABLE (AudioSignalPath)
};
