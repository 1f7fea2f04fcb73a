/*
 * Keeps a group's microphone array in step with its stored parameters and publishes it into the
 * shared render buffer. Parameter and settings callbacks on the message thread update
 * microphoneArray under stateLock and raise microphoneChanged. The pipeline then calls
 * renderMicrophoneSetup, which mirrors every capsule through the room's image-room tree and
 * rewrites the mixer to one channel per capsule. The mixer kept from the previous render decides
 * whether stored pans are the user's own values or leftovers that should follow new channel tags.
 */
#include "scene/MicrophoneManager.h"

#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"
#include "rooms/ZolRoom.h"
#include "scene/ArrayRotation.h"
#include "scene/MorphingSetting.h"
#include "scene/RoomSetupRenderBuffer.h"

#include <algorithm>

MicrophoneManager::MicrophoneManager (PluginParameters& groupParameters, MorphingSetting& globalSettings)
    : parameters (groupParameters), settings (globalSettings)
{
    settings.addChangeListener (this);
    watch (ZOL::Microphone::Setup.id);
    watch (ZOL::MicrophoneMixer::Parameters.id);
    parameters.addListener (this);
}

MicrophoneManager::~MicrophoneManager()
{
    settings.removeChangeListener (this);
}

void MicrophoneManager::handleParameterChange()
{
    // Read before stateLock is taken, so the lock is not held during the parameter lookup.
    const auto stored = parameters.getValue<juce::var> (ZOL::Microphone::Setup);

    const juce::ScopedLock sl (stateLock);
    // equalsWithSameType compares type and content, so the same stored block neither reloads the
    // array nor marks a render.
    if (!stored.equalsWithSameType (lastArrayValue))
    {
        lastArrayValue = stored;
        microphoneArray.loadFromVar (stored);
        // A changed array wins: a mixer change arriving in the same callback is not recorded here
        // and is reconciled by updateMixer at render time.
        microphoneChanged = true;
        return;
    }

    // Only the mixer changed, and the array it belongs to is the one already rendered: the user set
    // these values for the current capsules.
    if (!microphoneChanged)
        mixerOfPreviousArray.readFromPluginParameters (parameters);
}

void MicrophoneManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const juce::ScopedLock sl (stateLock);
    microphoneChanged = true;
}

float MicrophoneManager::getPanForChannelTag (int channelTag)
{
    // Example: the left tag gives 0, the right tag 1, and any other tag 0.5.
    if (channelTag == Microphone::left)
        return 0.0f;
    if (channelTag == Microphone::right)
        return 1.0f;
    return 0.5f;
}

void MicrophoneManager::renderMicrophoneSetup (RoomSetupRenderBuffer* target)
{
    {
        // The pointer is set under bufferLock alone, before stateLock is taken; inside, the order
        // is stateLock and then bufferLock.
        const juce::ScopedLock bl (bufferLock);
        buffer = target;
    }

    const juce::ScopedLock sl (stateLock);
    {
        const juce::ScopedLock bl (bufferLock);
        renderVirtualMicrophones();
    }

    updateMixer();

    // microphoneChanged is cleared while stateLock is held, so a callback waiting on that lock
    // sets it again afterwards and the next tick renders that change.
    buffer->erMorphing = settings.getERMorphing();
    microphoneChanged = false;
}

void MicrophoneManager::renderVirtualMicrophones()
{
    // The buffer gets its own copy, so later loads into microphoneArray do not alter the published
    // scene.
    buffer->microphoneArray = std::make_unique<MicrophoneArray> (microphoneArray);

    auto lists = std::make_unique<RoomSetupRenderBuffer::VirtualMicrophoneLists>();
    const int numCapsules = microphoneArray.microphones.size();
    lists->resize (numCapsules);

    // Before any room has been rendered the unclamped position is used; with a room, the reference
    // point is moved to respect its stage.
    const Point3d reference = buffer->room != nullptr
                                  ? microphoneArray.getPosition (buffer->room->getStageDimensions())
                                  : microphoneArray.position;
    const ArrayRotation rotation (microphoneArray.direction);

    for (int c = 0; c < numCapsules; ++c)
    {
        const auto& capsule = microphoneArray.microphones.getReference (c);
        auto& list = lists->getReference (c);
        // Reserves one entry per image room, the real room included; jmax keeps room for the
        // direct microphone when no tree has been built.
        list.ensureStorageAllocated (juce::jmax (1, buffer->numImageRooms));

        VirtualMicrophone real;
        // The direct microphone is the capsule offset turned with the array's direction and placed
        // relative to the reference point.
        real.position = rotation.toStage (reference, capsule.offset);
        real.direction = rotation.rotate (capsule.direction);
        list.add (real);

        if (buffer->tree != nullptr)
        {
            buffer->tree->visitPreOrder (
                [&] (const VirtualRoomTree& node)
                {
                    // Path length 0 is the real room, which is already added as real; deeper nodes
                    // are cut at maxOrder. With maxOrder 2, nodes of length 1 and 2 each add a
                    // mirrored microphone.
                    if (node.getPathLength() > 0 && node.getPathLength() <= buffer->maxOrder)
                        list.add (VirtualMicrophone::inImageRoom (node, real.position, real.direction));
                });
        }

        // Readers stop at the first entry above the order they render; a stable sort also keeps the
        // frames the same from one render to the next.
        std::stable_sort (list.begin(), list.end(),
                          [] (const VirtualMicrophone& a, const VirtualMicrophone& b)
                          { return a.reflectionCount < b.reflectionCount; });
    }

    // Replaces the previous lists in one assignment while the write lock is held.
    buffer->virtualMicrophones = std::move (lists);
}

bool MicrophoneManager::mixerStillHoldsPansOfPreviousArray (const MicrophoneMixerParameters& stored) const
{
    // A technique chosen in the editor keeps the pans, solo and mute of the channels it had and adds
    // default channels; a restored mixer brings the values saved with its own array instead.
    for (int i = 0; i < stored.channels.size(); ++i)
    {
        const auto& s = stored.channels.getReference (i);
        const auto& w = i < mixerOfPreviousArray.channels.size()
                            ? mixerOfPreviousArray.channels.getReference (i)
                            : MixerChannelParameters::Default;
        if (s.pan != w.pan || s.solo != w.solo || s.mute != w.mute)
            return false;
    }
    return true;
}

void MicrophoneManager::updateMixer()
{
    mixer.readFromPluginParameters (parameters);
    const int numStoredChannels = mixer.channels.size();
    // Decided before setNumChannels, which would append default channels and change the
    // comparison.
    const bool pansFollowPreviousArray = mixerStillHoldsPansOfPreviousArray (mixer);

    const int numCapsules = microphoneArray.microphones.size();
    mixer.setNumChannels (numCapsules);

    for (int i = 0; i < numCapsules; ++i)
    {
        const int tag = microphoneArray.microphones.getReference (i).channelTag;
        // A capsule counts as changed when it lies beyond the previous array or its tag differs.
        // Example: going from two capsules to three with the first two unchanged resets only
        // channel 2's pan.
        const bool capsuleChanged = i >= previousArray.microphones.size()
                                    || previousArray.microphones.getReference (i).channelTag != tag;
        // A stored pan counts as the user's when the stored mixer had that channel and no longer
        // matches the previous render's mixer, as after a restore. Such a pan survives even a
        // changed tag.
        const bool panWasStored = i < numStoredChannels && !pansFollowPreviousArray;

        if (capsuleChanged && !panWasStored)
            mixer.channels.getReference (i).pan = getPanForChannelTag (tag);
    }

    // Both snapshots are updated together, so the next render compares against this one.
    previousArray = microphoneArray;
    mixer.writeToPluginParameters (parameters, juce::sendNotification);
    mixerOfPreviousArray = mixer;
}
