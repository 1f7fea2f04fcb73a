#pragma once

#include "framework/PluginInstance.h"
#include "ui/panels/DirectSignalControls.h"
#include "ui/panels/EarlyReflectionControls.h"
#include "ui/panels/InputOffsetComponent.h"
#include "ui/panels/OutputControls.h"
#include "ui/panels/SoundSourceSetupComponent.h"
#include "ui/panels/ZolInstanceHeaderComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The per-instance control row at the bottom of the editor: the header over the five modules, every
    one bound to the instance the strip was built for. The strip paints nothing and never changes its
    instance; its owner builds a new strip for another instance. Message thread. */
class ZolModulesComponent : public juce::Component
{
public:
    static constexpr int headerHeight = 30, inputOffsetWidth = 146, soundSourceSetupWidth = 220,
                         directSignalWidth = 114, earlyReflectionWidth = 100, outputWidth = 96;
    /** The width the five modules take together, the width the strip is made for. */
    static constexpr int stripWidth =
        inputOffsetWidth + soundSourceSetupWidth + directSignalWidth + earlyReflectionWidth + outputWidth;
    static constexpr int stripHeight = 233;

    ZolModulesComponent (EditorContext& context, PluginInstance& instance);
    ~ZolModulesComponent() override;

    void paint (juce::Graphics& g) override;
    /** The header across the top; the modules side by side below it at their fixed widths. */
    void resized() override;

    ZolInstanceHeaderComponent& getHeader() noexcept { return header; }
    InputOffsetComponent& getInputOffset() noexcept { return inputOffset; }
    SoundSourceSetupComponent& getSoundSourceSetup() noexcept { return soundSourceSetup; }
    DirectSignalControls& getDirectSignal() noexcept { return directSignal; }
    EarlyReflectionControls& getEarlyReflections() noexcept { return earlyReflections; }
    OutputControls& getOutput() noexcept { return output; }

private:
    // Built in this order, destroyed in the reverse one.
    ZolInstanceHeaderComponent header;
    InputOffsetComponent inputOffset;
    SoundSourceSetupComponent soundSourceSetup;
    DirectSignalControls directSignal;
    EarlyReflectionControls earlyReflections;
    OutputControls output;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZolModulesComponent)
};
