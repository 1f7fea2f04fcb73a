#include "processor/ZolAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return ZolAudioProcessor::createInstance();
}
