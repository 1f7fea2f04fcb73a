#include "framework/PluginInstanceComponent.h"

PluginInstanceComponent::PluginInstanceComponent (PluginInstance& instance)
    : pluginInstance (instance), parameters (instance.getParameters()),
      hostController (instance.getHostController()),
      playbackConfiguration (instance.getPlaybackConfiguration())
{
}
