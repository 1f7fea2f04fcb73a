// libXext's lists of displays beside the plug-in's two copies.

#include "Check.h"
#include "Watchdog.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PluginCopies.h" // last but its extension: it includes Xlib
#include <X11/extensions/XShm.h>

namespace vst3caller
{
namespace
{
/** Each copy opens its display once and keeps it while the library is loaded: a display of the
    plug-in's that closed could empty libXext's lists under another user registering one. Each copy's
    only instance made and released leaves one connection more open, and later rounds of both open or
    close none. */
void displayKept (Plugins& plugins)
{
    auto kept = xConnections();
    testhost::check (!kept.empty(), "the host's own display is found among the process's sockets");
    for (const auto format : {Format::vst3, Format::lv2})
    {
        const bool made = makeAndRelease (plugins, format);
        const auto now = xConnections();
        const bool keepsEarlier = std::includes (now.begin(), now.end(), kept.begin(), kept.end());
        testhost::check (
            made && keepsEarlier && now.size() == kept.size() + 1,
            std::string (nameOf (format)) + " display is still open after its only instance is released ("
                + std::to_string (now.size()) + " connections, " + std::to_string (kept.size()) + " before)");
        kept = now;
    }
    constexpr int rounds = 4;
    int same = 0;
    for (int round = 0; round < rounds; ++round)
        for (const auto format : {Format::vst3, Format::lv2})
            same += makeAndRelease (plugins, format) && xConnections() == kept ? 1 : 0;
    testhost::check (same == 2 * rounds, "the same displays after " + std::to_string (same) + " of "
                                             + std::to_string (2 * rounds) + " more instances released");
}

/** libXext keeps one list of displays per extension for the whole process, edited as displays
    register and close. The host holds no display registered with it (headless hosts and toolkits
    without GL do not): each copy's instances made and released round after round, on one thread per
    copy, while the host's thread opens a display of its own, asks for its XShm version, as a host's or
    another plug-in's UI does, and closes it. The process must not abort (a corrupted heap) and nothing
    may hang (the watchdog prints every thread's stack). Each copy's first instance is made before the
    host's thread starts: a display's first registration while the host's only registered display comes
    and goes meets libXext's own unguarded list of displays for generic events, which no user of
    libXext but libXext can guard. */
void displayListBesideCycles (Plugins& plugins, std::vector<Format> formats)
{
    constexpr int rounds = 40; // about 200 ms each: JUCE's set-up runs gsettings twice
    testhost::Watchdog watchdog ("instances made and released beside other users of libXext", limit);
    std::atomic<int> made{0};
    for (const auto format : formats)
        made += makeAndRelease (plugins, format) ? 1 : 0;
    std::atomic<bool> done{false};
    std::atomic<int> queried{0};
    std::thread host (
        [&]
        {
            while (!done)
            {
                auto* d = XOpenDisplay (nullptr);
                int major = 0, minor = 0;
                Bool pixmaps = False;
                queried += d != nullptr && XShmQueryVersion (d, &major, &minor, &pixmaps) ? 1 : 0;
                if (d != nullptr)
                    XCloseDisplay (d);
            }
        });
    std::vector<std::thread> cycles;
    for (const auto format : formats)
        cycles.emplace_back (
            [&, format]
            {
                for (int round = 0; round < rounds; ++round)
                {
                    made += makeAndRelease (plugins, format) ? 1 : 0;
                    watchdog.progress();
                }
            });
    for (auto& cycle : cycles)
        cycle.join();
    done = true;
    host.join();
    const auto expected = (rounds + 1) * (int) formats.size();
    testhost::check (made == expected, std::to_string (made.load()) + " of " + std::to_string (expected)
                                           + " instances made and released");
    testhost::check (queried > 0, std::to_string (queried.load())
                                      + " displays of the host's opened, asked for XShm and closed");
}
} // namespace

const CopiesCases& displayListCases()
{
    static const CopiesCases cases = {
        {"display-kept", displayKept},
        {"display-list-vst3", [] (Plugins& p) { displayListBesideCycles (p, {Format::vst3}); },
         HostX::severalThreads},
        {"display-list-lv2", [] (Plugins& p) { displayListBesideCycles (p, {Format::lv2}); },
         HostX::severalThreads},
        {"display-list-two-copies",
         [] (Plugins& p) {
             displayListBesideCycles (p, {Format::vst3, Format::lv2});
         },
         HostX::severalThreads},
    };
    return cases;
}
} // namespace vst3caller
