/*
 * Defines the Blumlein technique: two coincident figure-eight capsules, one left and one right.
 */
#include "scene/techniques/Blumlein.h"
#include "scene/MicrophoneArray.h"

const Blumlein Blumlein::instance;

const char* Blumlein::getDescription() const
{
    return "Stereophony: Intensity\nWidth: 0.0m Angle: 90deg\nCapsules: 2 x Figure-Eight";
}

void Blumlein::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // Both directions have unit length and point 45 degrees either side of +y, so the coincident
    // capsules are 90 degrees apart, the angle the description gives.
    array.microphones.add (
        {{0.0f, 0.0f, 0.0f}, {-0.70710683f, 0.70710683f, 0.0f}, Directivity::FigureEight, Microphone::left});
    array.microphones.add (
        {{0.0f, 0.0f, 0.0f}, {0.70710683f, 0.70710683f, 0.0f}, Directivity::FigureEight, Microphone::right});
}
