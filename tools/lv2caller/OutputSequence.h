#pragma once

#include "RawLv2Instance.h"

#include <cstdint>
#include <string>

namespace lv2caller
{
/** The URIDs an output sequence is read by. */
struct OutputUrids
{
    explicit OutputUrids (UridMap& map);

    LV2_URID chunk, sequence, object, blank, urid, floatType, patchSet, patchProperty, patchValue,
        stateChanged;
};

/** What one run left in the output sequence port. */
struct OutputSequence
{
    std::string fault;      ///< why it is not a well-formed sequence within its capacity; empty when it is
    int notes = 0;          ///< state:StateChanged objects
    int sets = 0;           ///< whole patch:Sets, of any parameter
    int parameterSets = 0;  ///< those of the parameter asked for
    float lastValue = 0.0f; ///< the value of its last one

    /** Walks the output port of `instance`'s last run of `runLength` frames, given `capacity` bytes, with
        the atom utilities' iterators, and checks every step before it is taken: the sequence within the
        capacity and nothing written past it, every event's time stamp, header and body within the
        sequence, none of them cut short at its end, and every patch:Set carrying its property and its
        value. A port too small for an empty sequence must keep the host's chunk as it was. */
    static OutputSequence read (const RawLv2Instance& instance, std::uint32_t capacity, int runLength,
                                LV2_URID parameter, const OutputUrids& urids);
};
} // namespace lv2caller
