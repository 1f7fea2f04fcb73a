#include "scene/RoomSimulatorSetup.h"

#include "scene/ByteBlockReader.h"

juce::var RoomSimulatorSetup::toVar() const
{
    juce::MemoryOutputStream out (blockSize);
    out.writeByte (directSignalOn ? 1 : 0);
    out.writeByte (directSignalPositioning ? 1 : 0);
    out.writeByte (earlyReflectionsOn ? 1 : 0);
    out.writeDouble (reverbSetupValue);
    return juce::var (out.getMemoryBlock());
}

void RoomSimulatorSetup::loadFromVar (const juce::var& value)
{
    // A value of the wrong kind is treated as empty rather than as a block of zeros.
    if (!ByteBlockReader::isByteBlock (value))
    {
        *this = {};
        return;
    }

    ByteBlockReader in (value);
    directSignalOn = in.readByte() != 0;
    directSignalPositioning = in.readByte() != 0;
    earlyReflectionsOn = in.readByte() != 0;
    reverbSetupValue = in.readDouble (0.0);
}
