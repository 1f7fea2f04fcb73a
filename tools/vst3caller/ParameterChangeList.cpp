/*
 * Implements the fixed-storage parameter change list. add() finds or appends the parameter's queue
 * through addParameterData(), then appends the point through that queue's addPoint(). The plug-in
 * then walks getParameterCount(), getParameterData() and getPoint(). Each getPoint() call bumps
 * its queue's reads, and pointReads() sums them. Both queryInterface() methods hand back the raw
 * pointer, since the reference counts stay fixed at 1.
 */
#include "ParameterChangeList.h"

namespace vst3caller
{
using namespace Steinberg;

namespace
{
// Shared by both classes: returns self for its own interface or FUnknown, and null with
// kNoInterface for anything else, taking no reference since the counts never change.
template <typename Interface>
tresult answer (Interface* self, const TUID iid, void** object)
{
    if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}
} // namespace

tresult PLUGIN_API ParameterChangeList::Queue::queryInterface (const TUID iid, void** object)
{
    return answer<Vst::IParamValueQueue> (this, iid, object);
}

tresult PLUGIN_API ParameterChangeList::Queue::getPoint (int32 index, int32& sampleOffset,
                                                         Vst::ParamValue& value)
{
    // Counted before the range check, so a read with a bad index still counts as a read.
    ++reads;
    if (index < 0 || index >= numPoints)
        return kResultFalse;
    sampleOffset = points[(size_t) index].offset;
    value = points[(size_t) index].value;
    return kResultTrue;
}

tresult PLUGIN_API ParameterChangeList::Queue::addPoint (int32 sampleOffset, Vst::ParamValue value,
                                                         int32& index)
{
    // A full queue refuses the point rather than overwriting one, and leaves index untouched.
    if (numPoints >= maxPoints)
        return kResultFalse;
    index = numPoints;
    points[(size_t) numPoints++] = {sampleOffset, value};
    return kResultTrue;
}

bool ParameterChangeList::add (Vst::ParamID id, int32 offset, double value)
{
    int32 index = 0;
    auto* queue = addParameterData (id, index);
    // False when either all 8 queues are taken by other parameters or this parameter's queue
    // already holds 1024 points.
    return queue != nullptr && queue->addPoint (offset, value, index) == kResultTrue;
}

tresult PLUGIN_API ParameterChangeList::queryInterface (const TUID iid, void** object)
{
    return answer<Vst::IParameterChanges> (this, iid, object);
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::getParameterData (int32 index)
{
    return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChangeList::addParameterData (const Vst::ParamID& id, int32& index)
{
    // A linear scan over at most 8 queues, so a repeated ID reuses its queue: add(5, 0, ..) then
    // add(5, 64, ..) gives one queue with two points.
    for (int32 i = 0; i < numQueues; ++i)
        if (queues[(size_t) i].id == id)
        {
            index = i;
            return &queues[(size_t) i];
        }
    if (numQueues >= maxQueues)
        return nullptr;
    index = numQueues;
    auto& queue = queues[(size_t) numQueues++];
    queue.id = id;
    // A slot reused after clear() still holds its old points and reads; resetting both here makes
    // it empty.
    queue.numPoints = 0;
    queue.reads = 0;
    return &queue;
}

std::int64_t ParameterChangeList::pointReads() const
{
    std::int64_t sum = 0;
    // Only queues below numQueues are summed, so queues dropped by clear() no longer count.
    for (int32 i = 0; i < numQueues; ++i)
        sum += queues[(size_t) i].reads;
    return sum;
}
} // namespace vst3caller
