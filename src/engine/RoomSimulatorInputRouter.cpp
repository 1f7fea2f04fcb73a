/*
 * Builds the signal that each active routing of the latest frame feeds into the room.
 * initializeRenderSetup() copies the frame's routing and sizes a mixing buffer to one channel per
 * routing. routeInput() records each block's input and fills the channels of routings that blend
 * both sides. getRoomInput() then returns either an input channel itself or the mixed channel. Its
 * pointers belong to the input last passed to routeInput().
 */
#include "engine/RoomSimulatorInputRouter.h"

#include "engine/SoundSourceRenderBuffer.h"

// Only exact weights select a single channel: left 1 and right 0 reads channel 0 itself, while
// 0.5/0.5 or 0.999/0 counts as mixed and gets its own buffer channel.
RoomSimulatorInputRouter::Source RoomSimulatorInputRouter::sourceOf (const ActiveRouting& r) noexcept
{
    if (r.left == 1.0f && r.right == 0.0f)
        return Source::left;
    if (r.left == 0.0f && r.right == 1.0f)
        return Source::right;
    return Source::mixed;
}

void RoomSimulatorInputRouter::sizeRoomInputs (int numChannels)
{
    // At least one channel and one sample, so an empty routing or an unset block size still leaves
    // a valid buffer.
    roomInputs.setSize (juce::jmax (1, numChannels), juce::jmax (1, configuration.getMaximumBlockSize()));
    roomInputs.clear();
}

void RoomSimulatorInputRouter::initialize()
{
    // Uses the routing held so far, which is empty before the first frame and so gives one
    // channel.
    sizeRoomInputs (routing.activeRoutings.size());
}

void RoomSimulatorInputRouter::initializeRenderSetup (const SoundSourceRenderBuffer& frame)
{
    routing = frame.routing;
    const int count = routing.activeRoutings.size();
    // A frame without routings keeps the old buffer, and an unchanged count avoids reallocating.
    if (count > 0 && count != roomInputs.getNumChannels())
        sizeRoomInputs (count);
}

void RoomSimulatorInputRouter::routeInput (const juce::AudioBuffer<float>& in, int numSamples) noexcept
{
    input = &in;
    // With fewer than two input channels nothing is mixed, and getRoomInput() returns null for
    // every routing.
    if (in.getNumChannels() < 2)
        return;
    numSamples = juce::jmin (numSamples, roomInputs.getNumSamples());

    const int count = juce::jmin (routing.activeRoutings.size(), roomInputs.getNumChannels());
    for (int i = 0; i < count; ++i)
    {
        const auto& r = routing.activeRoutings.getReference (i);
        if (sourceOf (r) != Source::mixed)
            continue;
        float* dest = roomInputs.getWritePointer (i);
        // Overwrite, then accumulate: weights 0.7 and 0.3 give 0.7·L + 0.3·R with no separate
        // clear.
        juce::FloatVectorOperations::multiply (dest, in.getReadPointer (0), r.left, numSamples);
        juce::FloatVectorOperations::addWithMultiply (dest, in.getReadPointer (1), r.right, numSamples);
    }
}

const float* RoomSimulatorInputRouter::getRoomInput (int i) const noexcept
{
    if (input == nullptr || !juce::isPositiveAndBelow (i, routing.activeRoutings.size())
        || input->getNumChannels() < 2)
        return nullptr;

    switch (sourceOf (routing.activeRoutings.getReference (i)))
    {
    case Source::left:
        return input->getReadPointer (0);
    case Source::right:
        return input->getReadPointer (1);
    case Source::mixed:
        break;
    }
    // A mixed routing with no buffer channel of its own yields null, as routeInput() never filled
    // one.
    return i < roomInputs.getNumChannels() ? roomInputs.getReadPointer (i) : nullptr;
}

int RoomSimulatorInputRouter::getMicrophoneIndex (int i) const noexcept
{
    return juce::isPositiveAndBelow (i, routing.activeRoutings.size())
               ? routing.activeRoutings.getReference (i).microphoneIndex
               : -1;
}
