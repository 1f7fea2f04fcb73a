/*
 * Copies the instance's two input-offset values, stored as doubles, into the float fields the
 * engine reads.
 */
#include "engine/InputOffsetParameters.h"

#include "framework/PluginParameters.h"
#include "parameters/ZolPluginParameters.h"

void InputOffsetParameters::readFromPluginParameters (const PluginParameters& set)
{
    gainOffset = (float) set.getValue<double> (ZOL::InputOffset::GainOffsetLR);
    delayOffset = (float) set.getValue<double> (ZOL::InputOffset::DelayOffsetLR);
}
