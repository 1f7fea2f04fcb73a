/*
 * Defines the AB 120 technique's shared instance and description, and hands 1.2, the described
 * width, to MicrophoneSetupMakeAB.
 */
#include "scene/techniques/AB_120.h"
#include "scene/MicrophoneArray.h"
#include "scene/techniques/MicrophoneSetupMakeAB.h"

const AB_120 AB_120::instance;

const char* AB_120::getDescription() const
{
    return "Stereophony: Runtime\nWidth: 1.2m Angle: 0deg\nCapsules: 2 x Omnidirectional";
}

void AB_120::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    MicrophoneSetupMakeAB (array, 1.2f);
}
