/*
 * Declares the AB 30 microphone technique, with id 16, its name and one shared
 * constexpr-constructed instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class AB_30 : public MicrophoneSetup
{
public:
    constexpr AB_30() = default;

    int getID() const override { return 16; }
    juce::String getName() const override { return "AB 30"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const AB_30 instance;
};
