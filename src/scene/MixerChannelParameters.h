#pragma once

#include <juce_events/juce_events.h>

class PanLaw;

/** One microphone channel of a group's mixer: level, pan, solo and mute. */
struct MixerChannelParameters
{
    /** Bytes of one stored channel: gain and pan as float bit patterns, then solo and mute. */
    static constexpr size_t blockSize = 10;
    /** The highest gain a stored channel reads as. */
    static constexpr float maxGainDb = 100.0f;
    /** A gain at or below this is silence. */
    static constexpr double silenceDb = -100.0;

    float gainDb = 0.0f;
    /** 0 full left, 0.5 centre, 1 full right. */
    float pan = 0.5f;
    bool solo = false;
    bool mute = false;
    /** Copy of the mixer's any-solo state, so a channel knows on its own that another one is soloed.
        Not stored. */
    bool anySoloed = false;

    /** {0 dB, centre, no solo, no mute}: also what a channel becomes when the channel list grows. */
    static const MixerChannelParameters Default;

    /** The pan law every mixer channel uses. */
    static const PanLaw& panLaw;

    /** The stored 10-byte block of this channel. */
    juce::var toVar() const;

    /** Reads one stored channel; a value that is empty or not a byte block gives the default channel.
        A block that ends early reads the missing fields as zero; a gain or pan that is not finite
        reads as the default's and a subnormal one as zero, a pan is kept within [0, 1] and a gain at
        or below maxGainDb. anySoloed is left for the mixer to refresh. */
    static MixerChannelParameters fromVar (const juce::var& value);

    /** The channel's gains towards the left and right output: its level through the pan law, zero when
        muted or when another channel is soloed. Finite for every channel fromVar() gives. */
    void calculateGains (float& left, float& right) const;

    bool operator== (const MixerChannelParameters& o) const
    {
        return gainDb == o.gainDb && pan == o.pan && solo == o.solo && mute == o.mute
               && anySoloed == o.anySoloed;
    }
    bool operator!= (const MixerChannelParameters& o) const { return !(*this == o); }
};
