/*
 * Defines the AB 90 technique's shared instance and description, and hands 0.9, the described
 * width, to MicrophoneSetupMakeAB.
 */
#include "scene/techniques/AB_90.h"
#include "scene/MicrophoneArray.h"
#include "scene/techniques/MicrophoneSetupMakeAB.h"

const AB_90 AB_90::instance;

const char* AB_90::getDescription() const
{
    return "Stereophony: Runtime\nWidth: 0.9m Angle: 0deg\nCapsules: 2 x Omnidirectional";
}

void AB_90::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    MicrophoneSetupMakeAB (array, 0.9f);
}
