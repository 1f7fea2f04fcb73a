#pragma once

#include <juce_core/juce_core.h>

/** The values JUCE's Standalone application reads from its own settings file, held to what its code
    takes safely before any of it runs: the plug-in's state (`filterState`, decoded by a size the text
    states, which JUCE allocates on trust), the audio device set-up (`audioSetup`, parsed by JUCE's
    recursive XML reader) and the last state file (`lastStateFile`, a path). The switch and the window
    position are read as numbers, which any text is. */
class StandaloneSettings
{
public:
    static constexpr const char* stateKey = "filterState";
    static constexpr const char* deviceSetupKey = "audioSetup";
    static constexpr const char* lastStateFileKey = "lastStateFile";

    /** JUCE's set-up is one element and an element a MIDI input; far more than any machine has. */
    static constexpr int maxDeviceSetupBytes = 65536;
    static constexpr int maxMidiInputs = 256;
    static constexpr int maxAttributesPerElement = 64;
    static constexpr int maxPathBytes = 4096;

    /** Removes a damaged state (the plug-in then starts with its defaults), a set-up JUCE's reader would
        not take safely (the default device then) and a path that is not one; a set-up that stays is
        rewritten as JUCE writes it, elements and attributes only. The other values are kept. Message
        thread, before the window is built. */
    static void removeDamagedValues (juce::PropertySet& settings);

    /** `<size>.<base 64>` as JUCE writes it, with a size of at most 10 digits that the characters after
        the dot can hold. */
    static bool isSoundState (const juce::String& stored);

    /** The set-up as JUCE writes it, or nothing when it is not one bounded, well-formed element. */
    static juce::String boundedDeviceSetup (const juce::String& stored);
};
