/*
 * Declares the AB 60 microphone technique, with id 2, its name and one shared
 * constexpr-constructed instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class AB_60 : public MicrophoneSetup
{
public:
    constexpr AB_60() = default;

    int getID() const override { return 2; }
    juce::String getName() const override { return "AB 60"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const AB_60 instance;
};
