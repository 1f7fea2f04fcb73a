/*
 * Defines NOS's shared instance, its description text, and a setup that stamps the technique
 * number and then replaces the array with two cardioids, left first.
 */
#include "scene/techniques/NOS.h"
#include "scene/MicrophoneArray.h"

const NOS NOS::instance;

const char* NOS::getDescription() const
{
    return "Stereophony: Mixed\nWidth: 0.3m Angle: 90deg\nCapsules: 2 x Cardioid";
}

void NOS::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The capsules sit at x = -0.15 and x = 0.15, so 0.3 m apart, with their axes 45° either side
    // of +y, which gives 90° between them.
    array.microphones.add (
        {{-0.15f, 0.0f, 0.0f}, {-0.70710677f, 0.70710677f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.15f, 0.0f, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
