#pragma once

#include "scene/MicrophoneSetup.h"

class DeccaTree : public MicrophoneSetup
{
public:
    constexpr DeccaTree() = default;

    int getID() const override { return 1; }
    juce::String getName() const override { return "Decca Tree"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    /** Three channels: left and right at 0 dB, the centre at -6 dB. */
    void setupMixer (MicrophoneMixerParameters& mixer) const override;

    static const DeccaTree instance;

protected:
    int getNumCapsules() const override { return 3; }
};
