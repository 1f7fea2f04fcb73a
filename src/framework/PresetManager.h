#pragma once

#include "framework/PluginParameters.h"

/** The instance's preset loader and saver. Scaffold: registers the preset path; loading, saving and
    the 100 ms follow-up of the path come with the preset files. */
class PresetManager
{
public:
    explicit PresetManager (PluginParameters& instanceParameters);

private:
    PluginParameters& parameters;
};
