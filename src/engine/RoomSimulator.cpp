#include "engine/RoomSimulator.h"

#include "rooms/ZolRoom.h"

#include <cstring>

RoomSimulator::RoomSimulator (PluginParameters& instanceParameters, GroupEnvironment* environment)
    : soundSourceManager (instanceParameters, environment),
      signalPath (instanceParameters, setupLock, environment),
      frameManager (soundSourceManager, *this, setupLock)
{
    components.add (&bypasser);
    components.add (&signalPath);
}

RoomSimulator::~RoomSimulator()
{
    frameManager.stopTimer();
}

void RoomSimulator::initialize()
{
    const juce::ScopedLock sl (setupLock);
    components.initializeAll (configuration);

    // Buffers, rings and frame-derived values of the old configuration must not be run at the new
    // one: stay silent until the next frame has rebuilt the path.
    bypasser.forceSilence();
    rebuildRequired = true;
    blocksRendered.store (0);

    soundSourceManager.setPlaybackConfiguration (configuration, 2);
    soundSourceManager.newFrame.store (1);
}

void RoomSimulator::releaseResources()
{
    const juce::ScopedLock sl (setupLock);
    components.releaseAll();
}

void RoomSimulator::process (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                             int numSamples)
{
    // Another thread holds the lock only for a state change between blocks, which it makes towards
    // silence or from it; the audio thread never waits for one caught inside by the scheduler: the
    // block is silent, the next one renders.
    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (!sl.isLocked())
    {
        output.clear();
        return;
    }
    blocksRendered.fetch_add (1, std::memory_order_relaxed);

    switch (bypasser.takeRequest())
    {
    case SilenceCrossFadeBypasser::fadingOut:
        signalPath.process (input, output, numSamples);
        bypasser.processInPlace (output, numSamples);
        break;

    case SilenceCrossFadeBypasser::silent:
        output.clear(); // once: the buffer stays marked clear until something writes to it
        break;

    default:
        bypasser.processInPlace (input, numSamples);
        signalPath.process (input, output, numSamples);
        break;
    }
}

bool RoomSimulator::isStructuralChange (const SoundSourceRenderBuffer& next,
                                        const SoundSourceRenderBuffer* current)
{
    if (current == nullptr || next.group != current->group)
        return true;
    if (next.sourceArrayFlag != current->sourceArrayFlag)
        return true;

    const auto& a = next.routing.activeRoutings;
    const auto& b = current->routing.activeRoutings;
    if (a.size() != b.size()
        || (a.size() > 0
            && std::memcmp (a.getRawDataPointer(), b.getRawDataPointer(),
                            sizeof (ActiveRouting) * (size_t) a.size())
                   != 0))
        return true;

    const auto& s = next.setup;
    const auto& t = current->setup;
    if (s.directSignalOn != t.directSignalOn || s.directSignalPositioning != t.directSignalPositioning
        || s.earlyReflectionsOn != t.earlyReflectionsOn)
        return true;
    if (s.reverbSetupValue < t.reverbSetupValue || s.reverbSetupValue > t.reverbSetupValue)
        return true;

    const int nextRoom = next.room != nullptr ? next.room->getID() : 0;
    const int currentRoom = current->room != nullptr ? current->room->getID() : 0;
    if (nextRoom != currentRoom || (next.room == nullptr) != (current->room == nullptr))
        return true;

    return next.erMorphing != current->erMorphing || next.removeTransients != current->removeTransients;
}

bool RoomSimulator::needsBypassFor (const SoundSourceRenderBuffer* next,
                                    const SoundSourceRenderBuffer* current)
{
    const juce::ScopedLock sl (setupLock);
    return next != nullptr && (rebuildRequired || isStructuralChange (*next, current));
}

void RoomSimulator::setBypassed (bool shouldBeSilent)
{
    // Not heard since its (re)initialisation: there is no fade to wait for, and no block may come to
    // run one for a while.
    if (shouldBeSilent && blocksRendered.load() == 0 && lock.tryEnter())
    {
        if (blocksRendered.load() == 0)
            bypasser.forceSilence();
        else
            bypasser.setBypassed (true);
        lock.exit();
        return;
    }
    bypasser.setBypassed (shouldBeSilent);
}

void RoomSimulator::tryToForceBypass()
{
    if (!lock.tryEnter())
        return;
    bypasser.forceSilence();
    lock.exit();
}

bool RoomSimulator::isBypassed()
{
    // Settled under the lock: a request to fade back in that the audio thread has not taken yet would
    // otherwise let it run the path while the path is being rebuilt.
    if (!lock.tryEnter())
        return false;
    const bool silent = bypasser.takeRequest() == SilenceCrossFadeBypasser::silent;
    lock.exit();
    return silent;
}

void RoomSimulator::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    const juce::ScopedLock sl (setupLock);
    signalPath.initializeRenderSetup (frame);
    rebuildRequired = false;
}

void RoomSimulator::handleNewRenderFrame (const SoundSourceRenderBuffer& frame)
{
    const juce::ScopedLock sl (setupLock);
    signalPath.handleNewRenderFrame (frame);
}

void RoomSimulator::bringUpToDate()
{
    const juce::ScopedLock sl (setupLock);
    signalPath.timerCallback();
    signalPath.getMixer().timerCallback();
    soundSourceManager.buildFrameNow (rebuildRequired || frameManager.getCurrentFrame() == nullptr);
    frameManager.handOverNow();
}

void RoomSimulator::forceBetweenBlocks (bool silent)
{
    while (!lock.tryEnter())
        juce::Thread::yield();
    silent ? bypasser.forceSilence() : bypasser.forcePassing();
    lock.exit();
}

bool RoomSimulator::silenceNow()
{
    if (blocksRendered.load() == 0)
    {
        forceBetweenBlocks (true);
        return false;
    }

    // Heard: fade out at the audio thread's own pace, whether that is real time or a faster render.
    // A host that has stopped rendering would never finish the fade, so a few block lengths without a
    // block end the wait.
    bypasser.setBypassed (true);
    const int blockMs =
        configuration.getSampleRate() > 0
            ? (int) (1000 * (juce::int64) configuration.getMaximumBlockSize() / configuration.getSampleRate())
            : 0;
    const auto idleLimit = (juce::uint32) juce::jmax (minimumIdleMs, idleBlocksBeforeForcing * blockMs);
    auto seen = blocksRendered.load();
    auto lastBlockSeenAt = juce::Time::getMillisecondCounter();

    while (!isBypassed())
    {
        juce::Thread::sleep (1);
        const auto now = juce::Time::getMillisecondCounter();
        if (const auto count = blocksRendered.load(); count != seen)
        {
            seen = count;
            lastBlockSeenAt = now;
        }
        else if (now - lastBlockSeenAt > idleLimit)
        {
            forceBetweenBlocks (true);
            break;
        }
    }
    return true;
}

void RoomSimulator::resumeNow (bool fadeIn)
{
    if (fadeIn)
        bypasser.setBypassed (false);
    else
        forceBetweenBlocks (false);
}
