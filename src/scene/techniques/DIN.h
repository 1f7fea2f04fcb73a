/*
 * Declares the DIN microphone technique, with id 7, its name and one shared constexpr-constructed
 * instance.
 */
#pragma once

#include "scene/MicrophoneSetup.h"

class DIN : public MicrophoneSetup
{
public:
    constexpr DIN() = default;

    int getID() const override { return 7; }
    juce::String getName() const override { return "DIN"; }
    const char* getDescription() const override;
    void setup (MicrophoneArray& array) const override;

    static const DIN instance;
};
