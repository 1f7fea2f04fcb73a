#pragma once

#include "framework/PluginInstance.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An editor component bound to one fixed instance (every panel of an instance's module strip). It
    reaches the instance's values through the editor's parameter binding, not through this class. */
class PluginInstanceComponent : public juce::Component
{
public:
    explicit PluginInstanceComponent (PluginInstance& instance);
    ~PluginInstanceComponent() override = default;

    PluginInstance& getPluginInstance() const noexcept { return pluginInstance; }

protected:
    PluginInstance& pluginInstance;

    JUCE_DECLARE_NON_COPYABLE (PluginInstanceComponent)
};
