#pragma once

#include "framework/PluginInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An editor component bound to one fixed instance (every panel of an instance's module strip). */
class PluginInstanceComponent : public juce::Component
{
public:
    explicit PluginInstanceComponent (PluginInstance& instance);
    ~PluginInstanceComponent() override = default;

    PluginInstance& getPluginInstance() const noexcept { return pluginInstance; }

protected:
    PluginInstance& pluginInstance;
    PluginParameters& parameters;
    HostController& hostController;
    PlaybackConfiguration& playbackConfiguration;

    JUCE_DECLARE_NON_COPYABLE (PluginInstanceComponent)
};
