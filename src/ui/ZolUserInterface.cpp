#include "ui/ZolUserInterface.h"
#include "framework/AudioProcessorAdapter.h"

ZolUserInterface::ZolUserInterface (juce::AudioProcessor* processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
{
    if (auto* adapter = dynamic_cast<AudioProcessorAdapter*> (processorToEdit))
        selection = std::make_unique<PluginInstanceSelection> (adapter->getPluginInstance());
    setSize (640, 400);
}

ZolUserInterface::~ZolUserInterface() = default;

void ZolUserInterface::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff20242a));
    g.setColour (juce::Colour (0xffe0d6b8));
    g.setFont (28.0f);
    g.drawFittedText ("Lumaris 2", getLocalBounds().removeFromTop (getHeight() / 2),
                      juce::Justification::centredBottom, 1);
    g.setFont (14.0f);
    g.drawFittedText ("Stage placement for orchestral mixing",
                      getLocalBounds().withTrimmedTop (getHeight() / 2 + 8), juce::Justification::centredTop,
                      1);
}
