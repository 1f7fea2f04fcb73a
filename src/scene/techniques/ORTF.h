/*
 * Declares ORTF as a stateless MicrophoneSetup that reports technique number 9 and the name
 * "ORTF", shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class ORTF : public MicrophoneSetup
{
public:
    constexpr ORTF() = default;

    int getID() const override { return 9; }
    juce::String getName() const override { return "ORTF"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const ORTF instance;
};
