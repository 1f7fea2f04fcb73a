/*
 * Declares the AB 90 microphone technique, with id 3, its name and one shared
 * constexpr-constructed instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class AB_90 : public MicrophoneSetup
{
public:
    constexpr AB_90() = default;

    int getID() const override { return 3; }
    juce::String getName() const override { return "AB 90"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const AB_90 instance;
};
