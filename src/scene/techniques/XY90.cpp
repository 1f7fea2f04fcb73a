/*
 * Defines XY90's shared instance, its description text, and a setup that stamps the technique
 * number and then replaces the array with a coincident cardioid pair.
 */
#include "scene/techniques/XY90.h"
#include "scene/MicrophoneArray.h"

const XY90 XY90::instance;

const char* XY90::getDescription() const
{
    return "Stereophony: Intensity\nWidth: 0.0m Angle: 90deg\nCapsules: 2 x Cardioid";
}

void XY90::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // Both capsules sit at the origin with no spacing; their unit axes are 45° either side of +y,
    // which gives 90° between them.
    array.microphones.add (
        {{0.0f, 0.0f, 0.0f}, {-0.70710683f, 0.70710683f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.0f, 0.0f, 0.0f}, {0.70710683f, 0.70710683f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
