/*
 * Builds one editor's shared state from its own instance and the global processor, and forwards
 * group sets, settings and the preset folder to that processor.
 */
#include "ui/binding/EditorContext.h"

#include "shell/ServerBasedAudioProcessor.h"
#include "processor/ZolGlobalProcessor.h"
#include "parameters/ZolPluginParameters.h"

// Members are built in declaration order, so database is bound before selection and groups are
// built from it.
EditorContext::EditorContext (PluginInstance& own, ZolGlobalProcessor& g)
    : ownInstance (own), global (g), database (g.getDatabase()), selection (database, own),
      groups (selection, g, database)
{
}

EditorContext::~EditorContext() = default;

ZolGlobalProcessor& EditorContext::globalProcessorOf (juce::AudioProcessor& ownProcessor)
{
    // The reference cast throws std::bad_cast for a processor of another type; the pointer cast
    // gives null for another kind of global processor.
    auto* global = dynamic_cast<ZolGlobalProcessor*> (
        dynamic_cast<ServerBasedAudioProcessor&> (ownProcessor).getGlobalProcessor());
    jassert (global != nullptr); // every instance of the plug-in joins the server when it is built
    return *global;
}

ZolGlobalSettings& EditorContext::getSettings() const noexcept
{
    return global.getSettings();
}

PluginParameters* EditorContext::getGroupParameters (int group) const noexcept
{
    auto* instanceGroup = global.getGroup (group);
    // A number with no group gives null.
    return instanceGroup != nullptr ? &instanceGroup->getParameters() : nullptr;
}

PluginParameters* EditorContext::getGroupParametersOf (const PluginInstance& instance) const noexcept
{
    return getGroupParameters (ZOL::PluginInstance::validGroupNumber (
        instance.getParameters().getValue<int> (ZOL::PluginInstance::Group)));
}

juce::File EditorContext::getPresetFolder() const
{
    return global.getSettings().getPresetDirectory();
}

void EditorContext::markProjectChanged() const
{
    ownInstance.getParameters().markHostProjectChanged();
}
