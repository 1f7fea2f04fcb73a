#include "engine/RoomSimulator.h"

#include "rooms/ZolRoom.h"

#include <cstring>

RoomSimulator::RoomSimulator (PluginParameters& instanceParameters)
    : soundSourceManager (instanceParameters), signalPath (instanceParameters, setupLock),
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
    const juce::SpinLock::ScopedLockType sl (lock);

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
