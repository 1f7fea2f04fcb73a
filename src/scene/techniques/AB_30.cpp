/*
 * Defines the AB 30 technique's shared instance and description, and hands 0.3, the described
 * width, to MicrophoneSetupMakeAB.
 */
#include "scene/techniques/AB_30.h"
#include "scene/MicrophoneArray.h"
#include "scene/techniques/MicrophoneSetupMakeAB.h"

const AB_30 AB_30::instance;

const char* AB_30::getDescription() const
{
    return "Stereophony: Runtime\nWidth: 0.3m Angle: 0deg\nCapsules: 2 x Omnidirectional";
}

void AB_30::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    MicrophoneSetupMakeAB (array, 0.3f);
}
