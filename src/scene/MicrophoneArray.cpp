/*
 * Writes a microphone array to a byte block and reads it back. toVar writes the magic, the
 * technique number, position and direction as six floats and the capsule count, then per capsule
 * six floats, a directivity and a channel tag. loadFromVar reads the same order into a local array
 * and assigns it only after every field has passed. A block with other opening bytes leaves the
 * array untouched. getPosition leaves the clamping to the stage code shared with the rotation
 * helpers.
 */
#include "scene/MicrophoneArray.h"

#include "scene/ArrayRotation.h"
#include "scene/ByteBlockReader.h"
#include "scene/SceneLimits.h"
#include "scene/techniques/EBS.h"

MicrophoneArray MicrophoneArray::createDefault()
{
    MicrophoneArray array;
    // The technique sets the number and the capsules, while position and direction keep the
    // constructor's defaults.
    EBS::instance.setup (array);
    return array;
}

Point3d MicrophoneArray::getPosition (const StageDimensions& stage) const
{
    return clampArrayPosition (position, direction, microphones, stage);
}

juce::var MicrophoneArray::toVar() const
{
    // Reserves the exact size: 36 header bytes (magic, technique, six floats, count: 4+4+24+4) and
    // 32 per capsule (six floats, directivity, tag), so two capsules give 100 bytes.
    juce::MemoryOutputStream out (headerSize + capsuleBlockSize * (size_t) microphones.size());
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
    // Unlike the non-block case above, a block whose first four bytes differ returns without
    // touching the array.
    if (in.getNumBytesRemaining() < 4 || in.readInt32() != blockMagic)
        return;

    MicrophoneArray read;
    read.techniqueId = in.readInt32();
    read.position = readSceneTriple (in, defaultPosition);
    read.direction = readSceneTriple (in, defaultDirection);
    // A negative count is treated as damaged below, together with an array direction that cannot
    // be normalised, before any storage is reserved for n.
    const int n = in.readCountUpTo (capsuleBlockSize, SceneLimits::maxCapsules);
    if (n < 0 || !normaliseSceneArrayDirection (read.direction))
    {
        *this = createDefault();
        return;
    }

    read.microphones.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        Microphone m;
        m.offset = readSceneTriple (in, Point3d{});
        m.direction = readSceneTriple (in, Vector3d{});
        m.directivity = readSceneDirectivity (in, 0.0f);
        m.channelTag = in.readInt32();
        if (!normaliseSceneDirection (m.direction))
        {
            *this = createDefault();
            return;
        }
        read.microphones.add (m);
    }
    *this = std::move (read);
}
