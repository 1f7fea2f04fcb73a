/*
 * Defines XY60's shared instance, its description text, and a setup that stamps the technique
 * number and then replaces the array with a coincident cardioid pair.
 */
#include "scene/techniques/XY60.h"
#include "scene/MicrophoneArray.h"

const XY60 XY60::instance;

const char* XY60::getDescription() const
{
    return "Stereophony: Intensity\nWidth: 0.0m Angle: 60deg\nCapsules: 2 x Cardioid";
}

void XY60::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // Both capsules sit at the origin, so the pair has no spacing; their axes are 30° off +y (sin
    // 0.5, cos 0.866), which gives 60° between them.
    array.microphones.add (
        {{0.0f, 0.0f, 0.0f}, {-0.5f, 0.8660254f, 0.0f}, Directivity::Cardioid, Microphone::left});
    array.microphones.add (
        {{0.0f, 0.0f, 0.0f}, {0.5f, 0.8660254f, 0.0f}, Directivity::Cardioid, Microphone::right});
}
