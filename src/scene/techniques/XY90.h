/*
 * Declares XY90 as a stateless MicrophoneSetup that reports technique number 11 and the name
 * "XY90", shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class XY90 : public MicrophoneSetup
{
public:
    constexpr XY90() = default;

    int getID() const override { return 11; }
    juce::String getName() const override { return "XY90"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const XY90 instance;
};
