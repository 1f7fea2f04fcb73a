/*
 * Declares EBS as a stateless MicrophoneSetup that reports technique number 5 and the name "EBS",
 * shared through one constant static instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class EBS : public MicrophoneSetup
{
public:
    constexpr EBS() = default;

    int getID() const override { return 5; }
    juce::String getName() const override { return "EBS"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const EBS instance;
};
