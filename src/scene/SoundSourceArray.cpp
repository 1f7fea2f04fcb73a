/*
 * Stores an instance's sound-source array as a byte block and reads it back. toVar writes the
 * opening number, the flag, the reference position and direction, then a count and one record per
 * source. readBlock reads the same fields in the same order into locals and commits them only
 * after every field has passed, so loadFromVar can fall back to one default source on any
 * rejection.
 */
#include "scene/SoundSourceArray.h"

#include "scene/ArrayRotation.h"
#include "scene/ByteBlockReader.h"
#include "scene/SceneLimits.h"

Point3d SoundSourceArray::getPosition (const StageDimensions& stage) const
{
    // Only the returned point is moved; the stored position is left as it was set.
    return clampArrayPosition (position, direction, sources, stage);
}

void SoundSourceArray::makeSingleSoundSource (Directivity d)
{
    sources.clearQuick();
    sources.add ({{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, d});
}

juce::var SoundSourceArray::toVar() const
{
    // This is the exact size. The header is 33 bytes (4 for the opening number, 1 for the flag, 24
    // for six floats, 4 for the count), and each source adds 28 bytes (seven floats), so two
    // sources make 89 bytes.
    juce::MemoryOutputStream out (headerSize + sourceBlockSize * (size_t) sources.size());
    out.writeInt (blockMagic);
    out.writeByte (sourceFlag ? 1 : 0);
    for (float f : {position.x, position.y, position.z, direction.x, direction.y, direction.z})
        out.writeFloat (f);
    out.writeInt (sources.size());
    for (const auto& s : sources)
    {
        for (float f : {s.offset.x, s.offset.y, s.offset.z, s.direction.x, s.direction.y, s.direction.z})
            out.writeFloat (f);
        out.writeFloat (s.directivity.value);
    }
    return juce::var (out.getMemoryBlock());
}

void SoundSourceArray::loadFromVar (const juce::var& value)
{
    if (!readBlock (value))
    {
        // readBlock changed nothing on failure, so position and direction keep their earlier
        // values.
        sourceFlag = false;
        makeSingleSoundSource (defaultDirectivity);
    }
}

bool SoundSourceArray::readBlock (const juce::var& value)
{
    ByteBlockReader in (value);
    if (in.getNumBytesRemaining() < 4 || in.readInt32() != blockMagic)
        return false;

    const bool flag = in.readByte() != 0;
    const auto newPosition = readSceneTriple (in, defaultPosition);
    auto newDirection = readSceneTriple (in, defaultDirection);
    const int n = in.readCountUpTo (sourceBlockSize, SceneLimits::maxSoundSources);
    // The count's bytes are consumed before the direction is checked. A negative count means more
    // sources than SceneLimits allows.
    if (n < 0 || !normaliseSceneArrayDirection (newDirection))
        return false;

    juce::Array<SoundSource> newSources;
    newSources.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
    {
        SoundSource s;
        s.offset = readSceneTriple (in, Point3d{});
        s.direction = readSceneTriple (in, Vector3d{});
        s.directivity = readSceneDirectivity (in, 0.0f);
        if (!normaliseSceneDirection (s.direction))
            return false;
        newSources.add (s);
    }

    // This is the commit point: any earlier return leaves the whole array as it was.
    sourceFlag = flag;
    position = newPosition;
    direction = newDirection;
    sources.swapWith (newSources);
    return true;
}
