/*
 * Lays out one instance's strip: the header across the full width at the top, and the five module
 * panels side by side beneath it. All six are built for the same context and instance.
 */
#include "ui/panels/ZolModulesComponent.h"

ZolModulesComponent::ZolModulesComponent (EditorContext& context, PluginInstance& instance)
    : header (context, instance), inputOffset (context, instance), soundSourceSetup (context, instance),
      directSignal (context, instance), earlyReflections (context, instance), output (context, instance)
{
    for (auto* child : std::initializer_list<juce::Component*>{&header, &inputOffset, &soundSourceSetup,
                                                               &directSignal, &earlyReflections, &output})
        addAndMakeVisible (child);
}

ZolModulesComponent::~ZolModulesComponent() = default;

void ZolModulesComponent::paint (juce::Graphics&) {}

void ZolModulesComponent::resized()
{
    header.setBounds (0, 0, getWidth(), headerHeight);
    const int moduleHeight = getHeight() - headerHeight;
    int x = 0;
    // Modules go left to right at their fixed widths. With these constants they start at x 0, 146,
    // 366, 480 and 580 and end at 676, so a wider strip leaves empty space on the right.
    for (auto [module, width] : {std::pair<juce::Component*, int>{&inputOffset, inputOffsetWidth},
                                 {&soundSourceSetup, soundSourceSetupWidth},
                                 {&directSignal, directSignalWidth},
                                 {&earlyReflections, earlyReflectionWidth},
                                 {&output, outputWidth}})
    {
        module->setBounds (x, headerHeight, width, moduleHeight);
        x += width;
    }
}
