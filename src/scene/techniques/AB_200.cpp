/*
 * Defines the AB 200 technique's shared instance and description, and hands 2.0, the described
 * width, to MicrophoneSetupMakeAB.
 */
#include "scene/techniques/AB_200.h"
#include "scene/MicrophoneArray.h"
#include "scene/techniques/MicrophoneSetupMakeAB.h"

const AB_200 AB_200::instance;

const char* AB_200::getDescription() const
{
    return "Stereophony: Runtime\nWidth: 2.0m Angle: 0deg\nCapsules: 2 x Omnidirectional";
}

void AB_200::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    MicrophoneSetupMakeAB (array, 2.0f);
}
