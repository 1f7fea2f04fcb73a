#include "processor/ZolAudioProcessor.h"
#include "ui/ZolUserInterface.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The processor lies below the editor: the editor's factory is handed down from here.
    return ZolAudioProcessor::createInstance (&ZolUserInterface::create);
}
