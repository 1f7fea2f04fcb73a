#include "shell/PresetManager.h"
#include "framework/HostController.h"
#include "framework/ParameterBlockReader.h"
#include "parameters/ZolPluginParameters.h"

PresetManager::PresetManager (PluginParameters& instanceParameters) : parameters (instanceParameters)
{
    currentPreset.setFileExtension (fileExtension);
    parameters.registerParameter (ZOL::PluginInstance::Preset);
    updateLoadedPreset();
    watch (ZOL::PluginInstance::Preset.id);
    parameters.addListener (this);
}

PresetManager::~PresetManager() = default;

bool PresetManager::isCarriedInPresets (int id) noexcept
{
    for (const auto* excluded :
         {&ZOL::PluginInstance::Preset, &ZOL::PluginInstance::PositionIndex, &ZOL::PluginInstance::Group,
          &ZOL::PluginInstance::ChangedColour, &ZOL::PluginInstance::Renamed})
        if (excluded->id == id)
            return false;
    return true;
}

void PresetManager::updateLoadedPreset()
{
    // The path comes from host state: anything but an absolute path names no file.
    const auto path = parameters.getValue<juce::String> (ZOL::PluginInstance::Preset);
    if (!juce::File::isAbsolutePath (path))
        return;

    const juce::File named (path);
    if (named != currentPreset.file)
        currentPreset.loadFromFile (named);
}

void PresetManager::handleParameterChange()
{
    updateLoadedPreset();
}

juce::Result PresetManager::loadPreset (const juce::File& file)
{
    // Loaded into a copy: the current preset changes only with the instance.
    Preset loaded (currentPreset);
    const auto result = loaded.loadFromFile (file);
    if (result.failed())
        return result;

    // Only the values a preset carries: a file from elsewhere must not move the instance to another
    // group or position, or rewrite its path and its by-hand flags.
    juce::Array<ParameterBlockReader::Entry> entries;
    {
        juce::MemoryInputStream in (loaded.data, false);
        ParameterBlockReader::readBlock (in, entries);
    }
    juce::MemoryOutputStream carried;
    carried.writeInt (0);
    int count = 0;
    for (const auto& entry : entries)
    {
        if (!isCarriedInPresets (entry.id))
            continue;
        carried.writeInt (entry.id);
        entry.value.writeToStream (carried);
        ++count;
    }
    carried.setPosition (0);
    carried.writeInt (count);

    currentPreset = std::move (loaded);

    const bool keepColour = parameters.getValue<bool> (ZOL::PluginInstance::ChangedColour);
    const auto colour = parameters.getValue<juce::var> (ZOL::PluginInstance::Colour);
    const bool keepName = parameters.getValue<bool> (ZOL::PluginInstance::Renamed);
    const auto name = parameters.getValue<juce::var> (ZOL::PluginInstance::Name);

    juce::MemoryInputStream block (carried.getData(), carried.getDataSize(), false);
    parameters.readValuesFromStream (block, ParameterSaver::notifyEach);

    parameters.setValue (ZOL::PluginInstance::Preset, file.getFullPathName(), juce::sendNotification);
    if (keepColour)
        parameters.setValue (ZOL::PluginInstance::Colour, colour, juce::sendNotification);
    if (keepName)
        parameters.setValue (ZOL::PluginInstance::Name, name, juce::sendNotification);

    // Besides the host parameters (told as they are stored), the name, room set-up and the like
    // changed: the host's project has to be saved again.
    if (auto* host = parameters.getHostController())
        host->updateHostDisplay (
            juce::AudioProcessorListener::ChangeDetails::getDefaultFlags().withNonParameterStateChanged (
                true));

    return juce::Result::ok();
}

juce::Result PresetManager::savePreset (juce::File& file)
{
    if (presetIdentifiers.isEmpty())
        for (const int id : parameters.getIdentifiers())
            if (isCarriedInPresets (id))
                presetIdentifiers.add (id);

    parameters.applyPendingHostWrites();
    Preset toSave (currentPreset);
    toSave.data.reset();
    {
        juce::MemoryOutputStream out (toSave.data, false);
        parameters.writeValuesToStream (out, presetIdentifiers);
    }

    const auto result = toSave.saveToFile (file);
    if (result.failed())
        return result;

    currentPreset = std::move (toSave);
    parameters.setValue (ZOL::PluginInstance::Preset, file.getFullPathName(), juce::sendNotification);
    return result;
}
