#pragma once

#include "RawLv2Instance.h"

#include <string>

namespace lv2caller
{
/** The little the caller reads of the plug-in's generated dsp.ttl, as plain text: no Turtle parser. */
struct PluginTurtle
{
    /** The index of each port the caller connects, by its symbol; false when one is missing. */
    static bool readPorts (const std::string& text, PortIndices& ports);

    /** The full URI of the parameter with the label, or empty. */
    static std::string parameterUri (const std::string& text, const std::string& label);
};
} // namespace lv2caller
