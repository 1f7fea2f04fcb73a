/*
 * Defines the Decca Tree technique: three omnidirectional capsules (left, centre and right), plus
 * a mixer preset that lowers the centre.
 */
#include "scene/techniques/DeccaTree.h"
#include "scene/MicrophoneArray.h"
#include "scene/MicrophoneMixerParameters.h"

const DeccaTree DeccaTree::instance;

const char* DeccaTree::getDescription() const
{
    return "Width: 2.0m Depth: 1.2m\nCapsules: 3 x Omnidirectional";
}

void DeccaTree::setup (MicrophoneArray& array) const
{
    constexpr float diagonal = 0.70710677f;
    array.techniqueId = getID();
    array.microphones.clearQuick();
    // The outer capsules are 2 m apart on x and the centre is 1.2 m ahead on +y, giving the
    // described width and depth. The outer pair face 45 degrees outward.
    array.microphones.add (
        {{-1.0f, 0.0f, 0.0f}, {-diagonal, diagonal, 0.0f}, Directivity::Omnidirectional, Microphone::left});
    array.microphones.add (
        {{0.0f, 1.2f, 0.0f}, {0.0f, 1.0f, 0.0f}, Directivity::Omnidirectional, Microphone::centre});
    array.microphones.add (
        {{1.0f, 0.0f, 0.0f}, {diagonal, diagonal, 0.0f}, Directivity::Omnidirectional, Microphone::right});
}

void DeccaTree::setupMixer (MicrophoneMixerParameters& mixer) const
{
    // The base call is made first so that it builds the channels; getReference (1) needs at least
    // two of them.
    MicrophoneSetup::setupMixer (mixer);
    constexpr float centreGainDb = -6.0f;
    // Channel 1 gets the centre's -6 dB; the centre is the second capsule that setup adds.
    mixer.channels.getReference (1).gainDb = centreGainDb;
}
