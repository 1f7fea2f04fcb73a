/*
 * Binds the component to one instance, held by reference for the component's life.
 */
#include "framework/PluginInstanceComponent.h"

PluginInstanceComponent::PluginInstanceComponent (PluginInstance& instance) : pluginInstance (instance) {}
