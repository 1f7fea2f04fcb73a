#pragma once

#include "framework/PluginParameters.h"

class ZolGlobalSettings;

/** One of the eight instance groups: the parameters every instance of the group shares (room, seating
    plan, microphones, mixer, group gain, dry/wet, editor view) and the group's scene renderer. */
class InstanceGroup
{
public:
    static constexpr int numGroups = 8;

    /** Host thread, while the global processor is built. */
    explicit InstanceGroup (ZolGlobalSettings& settings);
    ~InstanceGroup();

    PluginParameters& getParameters() noexcept { return parameters; }

    /** A group number as stored in an instance: anything outside 1 to 8 counts as group 1. */
    static int validGroupNumber (int group) noexcept { return group >= 1 && group <= numGroups ? group : 1; }

private:
    PluginParameters parameters { nullptr, PluginParameters::defaultSlots };

    JUCE_DECLARE_NON_COPYABLE (InstanceGroup)
};
