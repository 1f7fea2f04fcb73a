/*
 * Declares the Blumlein microphone technique, with id 13, its name and one shared
 * constexpr-constructed instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class Blumlein : public MicrophoneSetup
{
public:
    constexpr Blumlein() = default;

    int getID() const override { return 13; }
    juce::String getName() const override { return "Blumlein"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const Blumlein instance;
};
