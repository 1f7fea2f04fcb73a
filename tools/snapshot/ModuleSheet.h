#pragma once

#include "shell/ServerBasedAudioProcessor.h"
#include "ui/binding/EditorContext.h"
#include "ui/theme/ZolLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Modules of one instance's module strip side by side at the widths the strip gives them, without an
    editor around them: for looking at a module on its own. Names: speaker, direct, early, output. */
class ModuleSheet : public juce::Component
{
public:
    static constexpr int moduleHeight = 203, gap = 4;

    /** Modules of the processor's instance, bound as its editor binds them; null when a name names no
        module. */
    static std::unique_ptr<ModuleSheet> create (ServerBasedAudioProcessor& processor,
                                                const juce::StringArray& names);
    ~ModuleSheet() override;

    void paint (juce::Graphics& g) override;

    /** Runs one tick of every output module's level updater: the meters show the last block. */
    void updateMeters();

private:
    explicit ModuleSheet (ServerBasedAudioProcessor& processor);

    ZolLookAndFeel lookAndFeel;
    EditorContext context;
    juce::OwnedArray<juce::Component> modules;
};
