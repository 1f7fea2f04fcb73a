#include "shell/AudioSignalPath.h"

#include "framework/ScopedMessageThreadLock.h"

AudioSignalPath::InitializationThread::InitializationThread (AudioSignalPath& owner)
    : juce::Thread ("AudioPath Initialization"), path (owner)
{
}

AudioSignalPath::InitializationThread::~InitializationThread()
{
    // A killed initialisation could leave processing suspended or the chain half built: wait.
    waitForThreadToExit (-1);
}

void AudioSignalPath::InitializationThread::run()
{
    if (!path.reinitialise (nullptr))
        return;

    // As after a preparation on a host thread: a render may go on at once, faster than real time. The
    // lock gives up when the path is being destroyed (it waits for this thread holding the lock).
    const ScopedMessageThreadLock lock ([this] { return threadShouldExit(); });
    if (lock.isHeld())
        if (auto* chain = path.getSignalPath())
            chain->bringUpToDate();
}

void AudioSignalPath::InitializationThread::setPendingConfiguration (const PlaybackConfiguration& c) noexcept
{
    pendingRate = c.getSampleRate();
    pendingInputs = c.getNumInputChannels();
    pendingOutputs = c.getNumOutputChannels();
    pendingBlockSize = c.getMaximumBlockSize();
}

PlaybackConfiguration AudioSignalPath::InitializationThread::getPendingConfiguration() const noexcept
{
    return {pendingRate.load(), pendingInputs.load(), pendingOutputs.load(), pendingBlockSize.load()};
}

AudioSignalPath::AudioSignalPath (HostController& hostController)
    : host (hostController), initializationThread (*this)
{
}

AudioSignalPath::~AudioSignalPath()
{
    initializationThread.signalThreadShouldExit();
    MessageThreadLock::get().wakeWaiters();
    initializationThread.waitForThreadToExit (-1);
    chain.reset();
}

void AudioSignalPath::setSuspended (bool shouldBeSuspended)
{
    host.getProcessor().suspendProcessing (shouldBeSuspended);
}

void AudioSignalPath::setSignalPath (AudioProcessingComponent* newChain)
{
    const juce::ScopedLock sl (pathLock);
    setSuspended (true);

    if (newChain != chain.get())
    {
        std::unique_ptr<AudioProcessingComponent> previous (chain.release());
        chain.reset (newChain);
        previous.reset();
    }

    if (chain != nullptr && configuration.isComplete())
    {
        chain->configuration = configuration;
        chain->initialize();
    }

    setSuspended (false);
}

void AudioSignalPath::initialize (const PlaybackConfiguration& newConfiguration)
{
    reinitialise (&newConfiguration);
}

bool AudioSignalPath::reinitialise (const PlaybackConfiguration* given)
{
    const juce::ScopedLock sl (pathLock);

    // A background run whose request a prepare on the host thread has already served changes
    // nothing, and must not silence the output for nothing.
    if (given == nullptr && configuration.isComplete()
        && !initializationThread.getPendingConfiguration().needsReinitialisationFrom (configuration))
        return false;

    setSuspended (true);

    // The pending values are read only once processing is suspended, so the render thread is not
    // writing them at the same moment.
    const PlaybackConfiguration newConfiguration =
        given != nullptr ? *given : initializationThread.getPendingConfiguration();

    if (chain != nullptr)
    {
        chain->releaseResources();
        configuration = newConfiguration;
        chain->configuration = newConfiguration;
        chain->initialize();
    }
    else
    {
        configuration = newConfiguration;
    }

    setSuspended (false);
    return configuration.isComplete();
}

void AudioSignalPath::initializeInBackground (const PlaybackConfiguration& newConfiguration)
{
    initializationThread.setPendingConfiguration (newConfiguration);
    initializationThread.startThread (juce::Thread::Priority::high);
}
