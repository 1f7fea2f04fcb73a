/*
 * Stores one mixer channel as a 10-byte block and turns it into left and right gains. toVar writes
 * gain and pan as raw float bit patterns followed by a solo byte and a mute byte. fromVar reads
 * the same order back, bounding gain and pan so that calculateGains stays finite.
 */
#include "scene/MixerChannelParameters.h"

#include "dsp/PanLaw3dbCompensated.h"
#include "scene/ByteBlockReader.h"

#include <cmath>

const MixerChannelParameters MixerChannelParameters::Default{};

namespace
{
const PanLaw3dbCompensated mixerPanLaw;

// memcpy copies the float's bit pattern without a pointer cast; writeInt then stores those bits
// unchanged.
juce::uint32 floatBits (float f)
{
    juce::uint32 bits;
    std::memcpy (&bits, &f, sizeof (bits));
    return bits;
}
} // namespace

const PanLaw& MixerChannelParameters::panLaw = mixerPanLaw;

juce::var MixerChannelParameters::toVar() const
{
    juce::MemoryOutputStream out (blockSize);
    out.writeInt ((int) floatBits (gainDb));
    out.writeInt ((int) floatBits (pan));
    out.writeByte (solo ? 1 : 0);
    out.writeByte (mute ? 1 : 0);
    return juce::var (out.getMemoryBlock());
}

void MixerChannelParameters::calculateGains (float& left, float& right) const
{
    // Decibels to a linear level: -6 dB gives about 0.501, and at or below -100 dB the level is
    // exactly zero.
    const float level = gainDb > silenceDb ? (float) std::pow (10.0, 0.05 * (double) gainDb) : 0.0f;
    const float soloFactor = anySoloed && !solo ? 0.0f : 1.0f;
    const float muteFactor = mute ? 0.0f : 1.0f;

    // The left side takes the mirrored pan, so pan 0.5 gives the same pan-law value on both sides,
    // and pan 0 gives the left side the law's value at 1.
    left = level * panLaw.calculateValue (1.0f - pan) * soloFactor * muteFactor;
    right = level * panLaw.calculateValue (pan) * soloFactor * muteFactor;
}

MixerChannelParameters MixerChannelParameters::fromVar (const juce::var& value)
{
    if (!ByteBlockReader::isByteBlock (value))
        return Default;

    ByteBlockReader in (value);
    MixerChannelParameters c;
    // Bounded so that the level 10^(gain/20) stays finite; a pan beyond the two sides means nothing.
    c.gainDb = juce::jmin (maxGainDb, in.readFloat (Default.gainDb));
    c.pan = juce::jlimit (0.0f, 1.0f, in.readFloat (Default.pan));
    c.solo = in.readByte() != 0;
    c.mute = in.readByte() != 0;
    return c;
}
