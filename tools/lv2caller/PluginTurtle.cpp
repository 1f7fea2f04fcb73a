/*
 * Finds port indices and a parameter's URI by plain string search over the plug-in's Turtle text,
 * so it depends on the exact spacing and quoting written there. readPorts collects the symbol and
 * index of every bracketed node, then requires each of the nine symbols the caller connects.
 * parameterUri finds the quoted label, walks back to the "plug:" subject line above it and joins
 * that name to the declared plug: prefix.
 */
#include "PluginTurtle.h"

#include <cstdlib>
#include <map>

namespace lv2caller
{
namespace
{
/** The text between `open` and the next `close` after `from`, or empty. */
std::string between (const std::string& text, const std::string& open, const std::string& close,
                     std::size_t from = 0)
{
    // The search for close starts after open, so they cannot overlap; between("lv2:index 3 ;",
    // "lv2:index ", " ") gives "3".
    const auto start = text.find (open, from);
    if (start == std::string::npos)
        return {};
    const auto end = text.find (close, start + open.size());
    return end == std::string::npos ? std::string()
                                    : text.substr (start + open.size(), end - start - open.size());
}
} // namespace

bool PluginTurtle::readPorts (const std::string& text, PortIndices& ports)
{
    // Each port is one blank node, "[ ... ]", holding its index and its symbol.
    std::map<std::string, std::uint32_t> bySymbol;
    // Each '[' starts a node that is cut at the first ']' after it.
    for (std::size_t open = text.find ('['); open != std::string::npos; open = text.find ('[', open + 1))
    {
        const auto close = text.find (']', open);
        if (close == std::string::npos)
            break;
        const auto node = text.substr (open, close - open);
        const auto symbol = between (node, "lv2:symbol \"", "\"");
        const auto index = between (node, "lv2:index ", " ");
        // A node without both a symbol and an index is skipped; a repeated symbol keeps the last
        // index read.
        if (!symbol.empty() && !index.empty())
            bySymbol[symbol] = (std::uint32_t) std::strtoul (index.c_str(), nullptr, 10);
    }

    // Pairs each symbol with the field it fills, so one loop handles all nine.
    const std::pair<const char*, std::uint32_t*> wanted[] = {{"audio_in_1", &ports.audioIn[0]},
                                                             {"audio_in_2", &ports.audioIn[1]},
                                                             {"audio_out_1", &ports.audioOut[0]},
                                                             {"audio_out_2", &ports.audioOut[1]},
                                                             {"in", &ports.control},
                                                             {"out", &ports.notify},
                                                             {"latency", &ports.latency},
                                                             {"freeWheeling", &ports.freeWheeling},
                                                             {"enabled", &ports.enabled}};
    for (const auto& [symbol, index] : wanted)
    {
        const auto found = bySymbol.find (symbol);
        // Stops at the first missing symbol; fields already filled stay written.
        if (found == bySymbol.end())
            return false;
        *index = found->second;
    }
    return true;
}

std::string PluginTurtle::parameterUri (const std::string& text, const std::string& label)
{
    // "plug:ID\n\ta lv2:Parameter ;\n\trdfs:label "Label" ;", with plug: declared as a prefix.
    const auto at = text.find ("rdfs:label \"" + label + "\"");
    // The text after "@prefix plug:" up to '>', still holding the leading '<' dropped below.
    const auto prefix = between (text, "@prefix plug:", ">");
    if (at == std::string::npos || prefix.empty())
        return {};
    // Searching back from the label finds the nearest earlier line that starts with "plug:", taken
    // as its subject.
    const auto subject = text.rfind ("\nplug:", at);
    if (subject == std::string::npos)
        return {};
    // 6 is the length of "\nplug:".
    const auto nameStart = subject + 6;
    // With no whitespace after the name, npos makes substr take the rest of the text.
    const auto nameEnd = text.find_first_of (" \t\n", nameStart);
    // A prefix of " <P" and a name "gain" give "Pgain".
    return prefix.substr (prefix.find ('<') + 1) + text.substr (nameStart, nameEnd - nameStart);
}
} // namespace lv2caller
