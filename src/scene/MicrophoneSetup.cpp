/*
 * Maps stored technique numbers to the process-wide technique objects and gives each technique's
 * default mixer set-up. forId indexes a fixed table by number minus one, so the table's order must
 * follow the stored numbers.
 */
#include "scene/MicrophoneSetup.h"

#include "scene/MicrophoneMixerParameters.h"
#include "scene/techniques/DeccaTree.h"
#include "scene/techniques/AB_60.h"
#include "scene/techniques/AB_90.h"
#include "scene/techniques/AB_120.h"
#include "scene/techniques/EBS.h"
#include "scene/techniques/NOS.h"
#include "scene/techniques/DIN.h"
#include "scene/techniques/RAI.h"
#include "scene/techniques/ORTF.h"
#include "scene/techniques/XY60.h"
#include "scene/techniques/XY90.h"
#include "scene/techniques/XY120.h"
#include "scene/techniques/Blumlein.h"
#include "scene/techniques/AB_200.h"
#include "scene/techniques/GHS.h"
#include "scene/techniques/AB_30.h"

void MicrophoneSetup::setupMixer (MicrophoneMixerParameters& mixer) const
{
    // Resizing also refreshes the any-solo state; afterwards only the gains are reset.
    mixer.setNumChannels (getNumCapsules());
    for (auto& c : mixer.channels)
        c.gainDb = 0.0f;
}

const MicrophoneSetup& MicrophoneSetup::forId (int techniqueId)
{
    // Built on the first call. Entry i serves technique number i + 1, so 5 gives the fifth entry,
    // EBS.
    static const MicrophoneSetup* const techniques[numTechniques] = {
        &DeccaTree::instance, &AB_60::instance,  &AB_90::instance, &AB_120::instance,
        &EBS::instance,       &NOS::instance,    &DIN::instance,   &RAI::instance,
        &ORTF::instance,      &XY60::instance,   &XY90::instance,  &XY120::instance,
        &Blumlein::instance,  &AB_200::instance, &GHS::instance,   &AB_30::instance};

    // Zero, negative numbers and numbers above 16 fall back to EBS instead of indexing outside the
    // table.
    if (techniqueId >= 1 && techniqueId <= numTechniques)
        return *techniques[techniqueId - 1];
    return EBS::instance;
}
