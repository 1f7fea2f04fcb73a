#include "scene/MicrophoneArray.h"

#include "scene/ArrayRotation.h"
#include "scene/ByteBlockReader.h"
#include "scene/techniques/EBS.h"

MicrophoneArray MicrophoneArray::createDefault()
{
    MicrophoneArray array;
    EBS::instance.setup (array);
    return array;
}

Point3d MicrophoneArray::getPosition (const StageDimensions& stage) const
{
    return clampArrayPosition (position, direction, microphones, stage);
}

juce::var MicrophoneArray::toVar() const
{
    juce::MemoryOutputStream out (headerSize + capsuleBlockSize * (size_t)microphones.size());
    out.writeInt (blockMagic);
    out.writeInt (techniqueId);
    for (float f : {position.x, position.y, position.z, direction.x, direction.y, direction.z})
        out.writeFloat (f);
    out.writeInt (microphones.size());
    for (const auto& m : microphones)
    {
        for (float f : {m.offset.x, m.offset.y, m.offset.z, m.direction.x, m.direction.y, m.direction.z})
            out.writeFloat (f);
        out.writeFloat (m.directivity.value);
        out.writeInt (m.channelTag);
    }
    return juce::var (out.getMemoryBlock());
}

void MicrophoneArray::loadFromVar (const juce::var& value)
{
    // Anything that is not a byte block is read as the empty value.
    if (!ByteBlockReader::isByteBlock (value))
    {
        *this = createDefault();
        return;
    }

    ByteBlockReader in (value);
    if (in.getNumBytesRemaining() < 4 || in.readInt32() != blockMagic)
        return;

    techniqueId = in.readInt32();
    position.x = readSceneCoordinate (in, defaultPosition.x);
    position.y = readSceneCoordinate (in, defaultPosition.y);
    position.z = readSceneCoordinate (in, defaultPosition.z);
    direction.x = readSceneCoordinate (in, defaultDirection.x);
    direction.y = readSceneCoordinate (in, defaultDirection.y);
    direction.z = readSceneCoordinate (in, defaultDirection.z);

    const int n = in.readCount (capsuleBlockSize);
    microphones.clearQuick();
    microphones.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        Microphone m;
        m.offset.x = readSceneCoordinate (in, 0.0f);
        m.offset.y = readSceneCoordinate (in, 0.0f);
        m.offset.z = readSceneCoordinate (in, 0.0f);
        m.direction.x = readSceneCoordinate (in, 0.0f);
        m.direction.y = readSceneCoordinate (in, 0.0f);
        m.direction.z = readSceneCoordinate (in, 0.0f);
        m.directivity = readSceneCoordinate (in, 0.0f);
        m.channelTag = in.readInt32();
        microphones.add (m);
    }
}
