/*
 * Stores the setting as a byte-block var and reads it back through ByteBlockReader, whose defaults
 * fill in absent or short data.
 */
#include "engine/AirAbsorptionParameters.h"

#include "scene/ByteBlockReader.h"

#include <cstring>

juce::var AirAbsorptionParameters::toVar() const
{
    juce::int64 bits;
    // The bits are copied rather than converted, so the stored pattern keeps the amount exactly.
    std::memcpy (&bits, &amount, sizeof (bits));

    juce::MemoryOutputStream out (blockSize);
    out.writeInt64 (bits);
    out.writeByte (off ? 1 : 0);
    return juce::var (out.getMemoryBlock());
}

AirAbsorptionParameters AirAbsorptionParameters::fromVar (const juce::var& value)
{
    AirAbsorptionParameters p;
    ByteBlockReader in (value);
    p.amount = in.readDouble (0.0);
    p.off = in.readByte() != 0;
    return p;
}
