/*
 * Defines the AB 60 technique's shared instance and description, and hands 0.6, the described
 * width, to MicrophoneSetupMakeAB.
 */
#include "scene/techniques/AB_60.h"
#include "scene/MicrophoneArray.h"
#include "scene/techniques/MicrophoneSetupMakeAB.h"

const AB_60 AB_60::instance;

const char* AB_60::getDescription() const
{
    return "Stereophony: Runtime\nWidth: 0.6m Angle: 0deg\nCapsules: 2 x Omnidirectional";
}

void AB_60::setup (MicrophoneArray& array) const
{
    array.techniqueId = getID();
    MicrophoneSetupMakeAB (array, 0.6f);
}
