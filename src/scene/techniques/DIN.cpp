/*
 * Defines the DIN technique: two cardioid capsules, one left and one right.
 */
#include "scene/techniques/DIN.h"
#include "scene/MicrophoneArray.h"

const DIN DIN::instance;

const char* DIN::getDescription() const
{
    return "Stereophony: Mixed\nWidth: 0.2m Angle: 90deg\nCapsules: 2 x Cardioid";
}

void DIN::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The capsules sit 0.1 m either side of the origin, 0.2 m apart, and are turned 45 degrees
    // either side of +y, matching the described width and angle.
    array.microphones.add (
        {{-0.1f, 0.0f, 0.0f}, {-0.70710677f, 0.70710677f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.1f, 0.0f, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
