/*
 * Defines RAI's shared instance, its description text, and a setup that stamps the technique
 * number and then replaces the array with two cardioids, left first.
 */
#include "scene/techniques/RAI.h"
#include "scene/MicrophoneArray.h"

const RAI RAI::instance;

const char* RAI::getDescription() const
{
    return "Stereophony: Mixed\nWidth: 0.21m Angle: 100deg\nCapsules: 2 x Cardioid";
}

void RAI::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The capsules sit at x = -0.105 and x = 0.105, so 0.21 m apart; their axes are 50° off +y
    // (sin 0.766, cos 0.643), which gives 100° between them.
    array.microphones.add (
        {{-0.105f, 0.0f, 0.0f}, {-0.76604444f, 0.64278764f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.105f, 0.0f, 0.0f}, {0.76604444f, 0.64278764f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
