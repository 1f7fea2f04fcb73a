#include "framework/PluginInstance.h"
#include "processor/ZolPluginParameters.h"

PluginInstance::PluginInstance (PluginParameters& p, HostController& h, PlaybackConfiguration& c, PresetManager& m)
    : parameters (p), hostController (h), playbackConfiguration (c), presetManager (m)
{
    parameters.registerParameter (ZOL::PluginInstance::PositionIndex);
}
