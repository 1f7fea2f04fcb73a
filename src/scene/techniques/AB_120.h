/*
 * Declares the AB 120 microphone technique, with id 4, its name and one shared
 * constexpr-constructed instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class AB_120 : public MicrophoneSetup
{
public:
    constexpr AB_120() = default;

    int getID() const override { return 4; }
    juce::String getName() const override { return "AB 120"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const AB_120 instance;
};
