/*
 * Defines GHS's shared instance, its three-line description, and a setup that stamps the technique
 * number and then rebuilds the array as a left/right pair, left first.
 */
#include "scene/techniques/GHS.h"
#include "scene/MicrophoneArray.h"

const GHS GHS::instance;

const char* GHS::getDescription() const
{
    return "Stereophony: Mixed\nWidth: 0.6m Angle: 90deg\nCapsules: 2 x Subcardioid";
}

void GHS::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The capsules sit at x = -0.3 and x = 0.3, so 0.6 m apart, and each unit axis is 45° off +y,
    // which opens the pair 90°.
    array.microphones.add (
        {{-0.3f, 0.0f, 0.0f}, {-0.70710683f, 0.70710683f, 0.0f}, Directivity (0.25f), Microphone::left});
    array.microphones.add (
        {{0.3f, 0.0f, 0.0f}, {0.70710683f, 0.70710683f, 0.0f}, Directivity (0.25f), Microphone::right});
}
