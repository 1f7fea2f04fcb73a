#pragma once

#include "framework/PluginParameters.h"
#include "scene/RoomRenderPipeline.h"

#include <memory>

class ZolGlobalSettings;

/** One of the eight instance groups: the parameters every instance of the group shares (room, seating
    plan, microphones, mixer, group gain, dry/wet, editor view) and the group's scene renderer. */
class InstanceGroup
{
public:
    /** Host thread, while the global processor is built. */
    explicit InstanceGroup (ZolGlobalSettings& settings);
    ~InstanceGroup();

    PluginParameters& getParameters() noexcept { return parameters; }
    RoomRenderPipeline& getRenderPipeline() noexcept { return *pipeline; }

private:
    PluginParameters parameters{nullptr, PluginParameters::defaultSlots};
    std::unique_ptr<RoomRenderPipeline> pipeline; // goes before the parameters it watches

    JUCE_DECLARE_NON_COPYABLE (InstanceGroup)
};
