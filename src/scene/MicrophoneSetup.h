#pragma once

#include <juce_core/juce_core.h>

class MicrophoneArray;
struct MicrophoneMixerParameters;

/** A stereo microphone technique: lays out the capsules of an array and sets the mixer's defaults.
    Stateless; one process-wide instance per technique exists from load time. */
class MicrophoneSetup
{
public:
    virtual ~MicrophoneSetup() = default;

    /** Gives the mixer one channel per capsule (new channels take the default), refreshes its any-solo
        state and sets every gain to 0 dB; pans, solo and mute stay. */
    virtual void setupMixer (MicrophoneMixerParameters& mixer) const;

    virtual int getID() const = 0;
    virtual juce::String getName() const = 0;
    /** Chooser text of two or three lines. */
    virtual const char* getDescription() const = 0;

    /** Sets the technique number and the capsules; the array's position and direction stay. */
    virtual void setup (MicrophoneArray& array) const = 0;

    /** The technique of a stored number; numbers outside 1 to 16 give EBS. */
    static const MicrophoneSetup& forId (int techniqueId);

    static constexpr int numTechniques = 16;

protected:
    constexpr MicrophoneSetup() = default;

    /** Capsule count of the layout, for the mixer's channel count. */
    virtual int getNumCapsules() const { return 2; }
};
