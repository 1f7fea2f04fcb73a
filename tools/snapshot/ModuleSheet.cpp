#include "ModuleSheet.h"
#include "ui/panels/DirectSignalControls.h"
#include "ui/panels/EarlyReflectionControls.h"
#include "ui/panels/OutputControls.h"
#include "ui/panels/SoundSourceSetupComponent.h"

namespace
{
/** The module of a name with the width the module strip gives it. */
std::pair<std::unique_ptr<juce::Component>, int> makeModule (EditorContext& context, const juce::String& name)
{
    auto& instance = context.getOwnInstance();
    if (name == "speaker")
        return {std::make_unique<SoundSourceSetupComponent> (context, instance),
                SoundSourceSetupComponent::panelWidth};
    if (name == "direct")
        return {std::make_unique<DirectSignalControls> (context, instance), 114};
    if (name == "early")
        return {std::make_unique<EarlyReflectionControls> (context, instance), 100};
    if (name == "output")
        return {std::make_unique<OutputControls> (context, instance), 96};
    return {};
}
} // namespace

ModuleSheet::ModuleSheet (ServerBasedAudioProcessor& processor)
    : context (processor.getPluginInstance(), EditorContext::globalProcessorOf (processor))
{
    // As in the editor: sliders build their text boxes with the default look and feel of the moment.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    setLookAndFeel (&lookAndFeel);
}

std::unique_ptr<ModuleSheet> ModuleSheet::create (ServerBasedAudioProcessor& processor,
                                                  const juce::StringArray& names)
{
    std::unique_ptr<ModuleSheet> sheet (new ModuleSheet (processor));
    int x = gap;
    for (const auto& name : names)
    {
        auto [module, width] = makeModule (sheet->context, name.trim());
        if (module == nullptr)
            return nullptr;
        module->setBounds (x, gap, width, moduleHeight);
        x += width + gap;
        sheet->addAndMakeVisible (*module);
        sheet->modules.add (module.release());
    }
    sheet->setSize (x, moduleHeight + 2 * gap);
    return sheet;
}

ModuleSheet::~ModuleSheet()
{
    // JUCE asserts when a look and feel dies while a component still refers to it.
    modules.clear();
    setLookAndFeel (nullptr);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void ModuleSheet::paint (juce::Graphics& g)
{
    g.fillAll (ZolLookAndFeel::Colours::background);
}

void ModuleSheet::updateMeters()
{
    for (auto* module : modules)
        if (auto* output = dynamic_cast<OutputControls*> (module))
            output->getLevelUpdater().timerCallback();
}
