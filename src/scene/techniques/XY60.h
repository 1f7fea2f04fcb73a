/*
 * Declares XY60 as a stateless MicrophoneSetup that reports technique number 10 and the name
 * "XY60", shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class XY60 : public MicrophoneSetup
{
public:
    constexpr XY60() = default;

    int getID() const override { return 10; }
    juce::String getName() const override { return "XY60"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const XY60 instance;
};
