/*
 * Defines ORTF's shared instance, its description text, and a setup that stamps the technique
 * number and then replaces the array with two cardioids, left first.
 */
#include "scene/techniques/ORTF.h"
#include "scene/MicrophoneArray.h"

const ORTF ORTF::instance;

const char* ORTF::getDescription() const
{
    return "Stereophony: Mixed\nWidth: 0.17m Angle: 110deg\nCapsules: 2 x Cardioid";
}

void ORTF::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The capsules sit at x = -0.085 and x = 0.085, so 0.17 m apart; their axes are 55° off +y
    // (sin 0.819, cos 0.574), which gives 110° between them.
    array.microphones.add (
        {{-0.085f, 0.0f, 0.0f}, {-0.81915206f, 0.57357645f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.085f, 0.0f, 0.0f}, {0.81915206f, 0.57357645f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
