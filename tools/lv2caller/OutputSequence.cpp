/*
 * Checks and tallies what a plug-in left in its atom output port after one run. OutputUrids maps
 * the atom, patch and state URIs once, so read can compare types as integers. read first checks
 * that nothing was written past the capacity and that the header is a sequence that fits. It then
 * walks the events with the atom iterators, bounding each header and body against the sequence end
 * before it reads them. It counts StateChanged objects, complete patch:Sets, and the sets of one
 * parameter with the last value; the first bad step stops the walk and records why in fault.
 */
#include "OutputSequence.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

namespace lv2caller
{
OutputUrids::OutputUrids (UridMap& map)
    : chunk (map.map (LV2_ATOM__Chunk)), sequence (map.map (LV2_ATOM__Sequence)),
      object (map.map (LV2_ATOM__Object)), blank (map.map (LV2_ATOM__Blank)), urid (map.map (LV2_ATOM__URID)),
      floatType (map.map (LV2_ATOM__Float)), patchSet (map.map (LV2_PATCH__Set)),
      patchProperty (map.map (LV2_PATCH__property)), patchValue (map.map (LV2_PATCH__value)),
      stateChanged (map.map (LV2_STATE__StateChanged))
{
}

namespace
{
const std::uint8_t* bytesOf (const void* p)
{
    return static_cast<const std::uint8_t*> (p);
}

/** Whether `size` bytes from `at` lie before `end`. */
bool liesWithin (const std::uint8_t* at, std::size_t size, const std::uint8_t* end)
{
    // Testing at <= end first keeps end - at non-negative before the cast, and comparing size with
    // the bytes left never forms a pointer past end; with 8 bytes left, a 16-byte size fails.
    return at <= end && size <= (std::size_t) (end - at);
}
} // namespace

OutputSequence OutputSequence::read (const RawLv2Instance& instance, std::uint32_t capacity, int runLength,
                                     LV2_URID parameter, const OutputUrids& u)
{
    OutputSequence result;
    // Records the reason and returns a copy of result, so the counts gathered before the fault
    // come back with it.
    const auto failed = [&result] (std::string why)
    {
        result.fault = std::move (why);
        return result;
    };
    if (!instance.outputStayedWithinCapacity())
        return failed ("written past its capacity");

    const auto& atom = instance.getOutput();
    if (atom.type != u.sequence)
    {
        // An empty sequence header fits here, so the plug-in had room to write one and did not.
        if (capacity >= sizeof (LV2_Atom_Sequence))
            return failed ("no sequence written, where an empty one fits");
        // With no room for a sequence, the chunk header must still read as the host set it, its
        // size equal to the capacity.
        if (atom.type != u.chunk || atom.size != capacity)
            return failed ("the host's chunk header changed, with no room for a sequence");
        // An untouched chunk is a clean result: no fault and zero counts.
        return result;
    }
    // atom.size counts the body from its unit and pad on; with capacity 64, a size of 60 gives 68
    // and fails.
    if (atom.size < sizeof (LV2_Atom_Sequence_Body) || sizeof (LV2_Atom) + atom.size > capacity)
        return failed ("a sequence of " + std::to_string (atom.size) + " bytes after its header");

    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (&atom);
    // The first byte after the body the header declares, the bound for every later check.
    const auto* end = bytesOf (&sequence->body) + sequence->atom.size;
    // The macro steps by each event's padded size and stops once it reaches or passes end, so a
    // cut-off last event still gets one pass, which the checks below catch.
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        const auto* at = bytesOf (event);
        if (!liesWithin (at, sizeof (LV2_Atom_Event), end))
            return failed ("it ends in " + std::to_string (end - at)
                           + " bytes of an event's time stamp and header, with no event");
        if (!liesWithin (at + sizeof (LV2_Atom_Event), event->body.size, end))
            return failed ("an event of " + std::to_string (event->body.size) + " bytes runs past its end");
        // Frames must lie in [0, runLength); with runLength 64, frame 64 fails.
        if (event->time.frames < 0 || event->time.frames >= runLength)
            return failed ("an event at frame " + std::to_string (event->time.frames));
        // Events other than objects are accepted unread.
        if (event->body.type != u.object && event->body.type != u.blank)
            continue;
        if (event->body.size < sizeof (LV2_Atom_Object_Body))
            return failed ("an object too short for its own header");

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        // Counted before the patch:Set test, whatever properties the object holds.
        if (object->body.otype == u.stateChanged)
            ++result.notes;
        if (object->body.otype != u.patchSet)
            continue;

        const auto* objectEnd = bytesOf (&object->body) + object->atom.size;
        const LV2_Atom *property = nullptr, *value = nullptr;
        // Each property's key header is bounded before its value, and the value before it is used.
        LV2_ATOM_OBJECT_FOREACH (object, p)
        {
            if (!liesWithin (bytesOf (p), sizeof (LV2_Atom_Property_Body), objectEnd)
                || !liesWithin (bytesOf (p + 1), p->value.size, objectEnd))
                return failed ("a patch:Set whose property runs past it");
            // A repeated key overwrites the earlier one, so the last wins.
            if (p->key == u.patchProperty)
                property = &p->value;
            else if (p->key == u.patchValue)
                value = &p->value;
        }
        // The property must be a URID atom and the value a Float atom, each large enough for its
        // body.
        if (property == nullptr || property->type != u.urid || property->size < sizeof (LV2_URID)
            || value == nullptr || value->type != u.floatType || value->size < sizeof (float))
            return failed ("a patch:Set without its property or its value");

        ++result.sets;
        if (reinterpret_cast<const LV2_Atom_URID*> (property)->body == parameter)
        {
            ++result.parameterSets;
            // Sets in sequence order leave the latest one's value; with no match it stays 0.
            result.lastValue = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        }
    }
    return result;
}
} // namespace lv2caller
