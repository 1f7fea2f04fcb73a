#include "plugin/DesktopPreparation.h"
#include "processor/ZolAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Before the host can prepare and start this instance: what JUCE's desktop does the first time must
    // not happen while audio plays.
    DesktopPreparation::prepare();
    return ZolAudioProcessor::createInstance();
}
