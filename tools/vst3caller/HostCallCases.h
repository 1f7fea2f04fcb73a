#pragma once

#include <string>

namespace vst3caller
{
/** The calls JUCE's own message thread makes into a host that offers the editor no run loop, which leave
    through the plug-in's call thread (`--host-calls <case>`, the test build): a component handler that
    hands each call to the host's UI thread and waits, or holds the host's lock, while that thread makes
    an instance; and the calls still waiting when a view is removed, given another frame or its
    controller terminated, with the call thread held at a pause point. Needs an X display; returns the
    process's exit status. */
int runHostCallCase (const std::string& caseName, const std::string& vst3Bundle);

/** The cases' names, for the usage line. */
std::string hostCallCaseNames();
} // namespace vst3caller
