#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

/** The editor of every instance of the process. Scaffold until the editor is built: a window that names
    the plug-in and the instance it was opened for. */
class ZolUserInterface : public juce::AudioProcessorEditor
{
public:
    explicit ZolUserInterface (juce::AudioProcessor* processor);

    void paint (juce::Graphics& g) override;
};
