#pragma once

#include "framework/PluginInstanceSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The editor of every instance of the process. Scaffold until the editor is built: a window that names
    the plug-in, holding the selection the editor's parts will follow. */
class ZolUserInterface : public juce::AudioProcessorEditor
{
public:
    /** The processor is always the instance's AudioProcessorAdapter. */
    explicit ZolUserInterface (juce::AudioProcessor* processor);
    ~ZolUserInterface() override;

    void paint (juce::Graphics& g) override;

    PluginInstanceSelection* getSelection() const noexcept { return selection.get(); }

private:
    std::unique_ptr<PluginInstanceSelection> selection;
};
