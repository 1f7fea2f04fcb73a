#pragma once

#include "geometry/SoundSource.h"
#include "geometry/StageDimensions.h"

#include <juce_core/juce_core.h>

/** An instance's place on the stage: a reference point and facing direction with one or more sound
    sources placed around it. Stored in the instance's sound-source parameter. */
class SoundSourceArray
{
public:
    /** The opening number of the stored block (bytes 96 F2 A4 1B). */
    static constexpr juce::int32 blockMagic = 0x1ba4f296;
    static constexpr size_t headerSize = 33;
    static constexpr size_t sourceBlockSize = 28;

    static constexpr Point3d defaultPosition{0.0f, 3.0f, 1.5f};
    /** Facing the microphones. */
    static constexpr Vector3d defaultDirection{0.0f, -1.0f, 0.0f};
    static constexpr float defaultDirectivity = 0.25f;

    /** No sources yet, at the default position and direction, flag off. */
    SoundSourceArray() = default;

    /** The reference point moved so that the sources respect the stage limits. */
    Point3d getPosition (const StageDimensions& stage) const;

    /** Exactly one source at the reference point, facing along the array; position, direction and
        flag stay. */
    void makeSingleSoundSource (Directivity d);

    juce::var toVar() const;

    /** An empty value, a value that is not a byte block, a block with another opening number or a
        damaged block gives the single default source with the flag off (position and direction stay).
        Damaged: more sources than SceneLimits allows, or a direction without length. A short block
        reads the missing fields as zero; the source count is bounded by the bytes left; floats that are
        not finite read as the new-array value (position, direction) or zero (source fields), subnormal
        ones as zero, a directivity is kept within [0, 1] and every direction is made unit length (the
        array's in the horizontal plane, in which it turns). */
    void loadFromVar (const juce::var& value);

    bool operator== (const SoundSourceArray& o) const
    {
        return sources == o.sources && position == o.position && direction == o.direction
               && sourceFlag == o.sourceFlag;
    }
    bool operator!= (const SoundSourceArray& o) const { return !(*this == o); }

    juce::Array<SoundSource> sources;
    Point3d position = defaultPosition;
    Vector3d direction = defaultDirection;
    /** Carried into the render frames; a change of it is a structural change of the room simulator. */
    bool sourceFlag = false;

private:
    /** Reads a whole block into the array; false, leaving it as it was, when it is not a valid one. */
    bool readBlock (const juce::var& value);
};
