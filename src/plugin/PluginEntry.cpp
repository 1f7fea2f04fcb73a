#include "plugin/DesktopPreparation.h"
#include "processor/ZolAudioProcessor.h"
#include "ui/ZolUserInterface.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Before the host can prepare and start this instance: what JUCE's desktop does the first time must
    // not happen while audio plays.
    DesktopPreparation::prepare();
    // The processor lies below the editor: the editor's factory is handed down from here.
    return ZolAudioProcessor::createInstance (&ZolUserInterface::create);
}
