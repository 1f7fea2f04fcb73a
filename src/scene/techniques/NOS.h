/*
 * Declares NOS as a stateless MicrophoneSetup that reports technique number 6 and the name "NOS",
 * shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class NOS : public MicrophoneSetup
{
public:
    constexpr NOS() = default;

    int getID() const override { return 6; }
    juce::String getName() const override { return "NOS"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const NOS instance;
};
