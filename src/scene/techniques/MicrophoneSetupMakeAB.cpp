/*
 * Builds a spaced omnidirectional pair centred on the origin, with both capsules facing +y and the
 * technique number left untouched.
 */
#include "scene/techniques/MicrophoneSetupMakeAB.h"

#include "scene/MicrophoneArray.h"

void MicrophoneSetupMakeAB (MicrophoneArray& array, float spacing)
{
    // For example, a spacing of 0.4 puts the capsules at x = -0.2 and x = 0.2.
    const float half = spacing / 2.0f;
    array.microphones.clearQuick();
    array.microphones.add (
        {{-half, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity::Omnidirectional, Microphone::left});
    array.microphones.add (
        {{half, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity::Omnidirectional, Microphone::right});
}
