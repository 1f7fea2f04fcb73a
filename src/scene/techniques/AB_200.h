/*
 * Declares the AB 200 microphone technique, with id 14, its name and one shared
 * constexpr-constructed instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class AB_200 : public MicrophoneSetup
{
public:
    constexpr AB_200() = default;

    int getID() const override { return 14; }
    juce::String getName() const override { return "AB 200"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const AB_200 instance;
};
