/*
 * Declares GHS as a stateless MicrophoneSetup that reports technique number 15 and the name "GHS",
 * shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class GHS : public MicrophoneSetup
{
public:
    constexpr GHS() = default;

    int getID() const override { return 15; }
    juce::String getName() const override { return "GHS"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const GHS instance;
};
