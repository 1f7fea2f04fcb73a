/*
 * Registers the preset parameter, storing its default, in the instance's set at construction.
 */
#include "framework/PresetManager.h"
#include "processor/ZolPluginParameters.h"

PresetManager::PresetManager (PluginParameters& instanceParameters) : parameters (instanceParameters)
{
    parameters.registerParameter (ZOL::PluginInstance::Preset);
}
