/*
 * Defines the EBS technique: two cardioid capsules, one left and one right.
 */
#include "scene/techniques/EBS.h"
#include "scene/MicrophoneArray.h"

const EBS EBS::instance;

const char* EBS::getDescription() const
{
    return "Stereophony: Mixed\nWidth: 0.25m Angle: 90deg\nCapsules: 2 x Cardioid";
}

void EBS::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The capsules sit 0.125 m either side of the origin, 0.25 m apart, and are turned 45 degrees
    // either side of +y, matching the described width and angle.
    array.microphones.add (
        {{-0.125f, 0.0f, 0.0f}, {-0.70710677f, 0.70710677f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.125f, 0.0f, 0.0f}, {0.70710677f, 0.70710677f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
