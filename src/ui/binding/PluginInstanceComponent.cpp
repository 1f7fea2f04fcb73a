/*
 * Holds the fixed instance an instance panel is bound to.
 */
#include "ui/binding/PluginInstanceComponent.h"

PluginInstanceComponent::PluginInstanceComponent (PluginInstance& instance) : pluginInstance (instance) {}
