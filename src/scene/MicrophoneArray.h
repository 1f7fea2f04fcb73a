#pragma once

#include "geometry/Microphone.h"
#include "geometry/StageDimensions.h"

/** A group's microphone array: capsules laid out by a technique around a reference point that the user
    moves and turns on the stage. Stored in the group's microphone set-up parameter as the "rAiM" block. */
class MicrophoneArray
{
public:
    /** The opening bytes "rAiM" read as a little-endian int32. */
    static constexpr juce::int32 blockMagic = 0x4D694172;
    static constexpr size_t headerSize = 36;
    static constexpr size_t capsuleBlockSize = 32;

    static constexpr Point3d defaultPosition{0.0f, -3.0f, 2.5f};
    static constexpr Vector3d defaultDirection{0.0f, 1.0f, 0.0f};
    static constexpr juce::int32 defaultTechniqueId = 5;

    /** No capsules, technique 5, the default position and direction. */
    MicrophoneArray() = default;

    /** The default array used for an empty stored value: EBS, 3 m in front of the stage, 2.5 m high,
        looking into the stage. */
    static MicrophoneArray createDefault();

    /** The reference point moved so that the capsules respect the stage limits. */
    Point3d getPosition (const StageDimensions& stage) const;

    juce::var toVar() const;

    /** An empty value, one that is not a byte block, or a damaged block gives the default array; a
        block with other opening bytes leaves the array as it was. Damaged: more capsules than
        SceneLimits allows, or a direction without length. A short block reads the missing fields as
        zero; the capsule count is bounded by the bytes left, floats that are not finite read as the
        default array's value (position, direction) or zero (capsule fields), subnormal ones as zero, a
        directivity is kept within [0, 1] and every direction is made unit length (the array's in the
        horizontal plane, in which it turns). */
    void loadFromVar (const juce::var& value);

    bool operator== (const MicrophoneArray& o) const
    {
        return microphones == o.microphones && techniqueId == o.techniqueId && position == o.position
               && direction == o.direction;
    }
    bool operator!= (const MicrophoneArray& o) const { return !(*this == o); }

    juce::Array<Microphone> microphones;
    juce::int32 techniqueId = defaultTechniqueId;
    Point3d position = defaultPosition;
    Vector3d direction = defaultDirection;
};
