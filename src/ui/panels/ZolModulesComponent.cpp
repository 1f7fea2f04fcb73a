#include "ui/panels/ZolModulesComponent.h"

ZolModulesComponent::ZolModulesComponent (PluginInstance& instance)
    : header (instance), inputOffset (instance), soundSourceSetup (instance), directSignal (instance),
      earlyReflections (instance), output (instance)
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
