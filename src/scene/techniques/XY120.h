/*
 * Declares XY120 as a stateless MicrophoneSetup that reports technique number 12 and the name
 * "XY120", shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class XY120 : public MicrophoneSetup
{
public:
    constexpr XY120() = default;

    int getID() const override { return 12; }
    juce::String getName() const override { return "XY120"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const XY120 instance;
};
