#pragma once

#include "framework/PluginParameters.h"

/** Stops a listener's watch on one set. The set's broadcaster leaves an empty slot in the listener's
    list of broadcasters; it is dropped here so that editor panels moving from set to set do not grow it. */
inline void stopWatching (ParameterListener& listener, PluginParameters& parameters)
{
    parameters.getChangeBroadcaster().removeListener (&listener);
    listener.broadcasters.removeAllInstancesOf (nullptr);
}
