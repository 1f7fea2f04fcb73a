/*
 * Declares RAI as a stateless MicrophoneSetup that reports technique number 8 and the name "RAI",
 * shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class RAI : public MicrophoneSetup
{
public:
    constexpr RAI() = default;

    int getID() const override { return 8; }
    juce::String getName() const override { return "RAI"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const RAI instance;
};
