#pragma once

#include <juce_core/juce_core.h>

/** Opens an address in the desktop's browser (xdg-open, else the system's default browser) without
    leaving a child process in the host's: the opener runs detached, and the one child started here is
    waited for. Message thread. */
class DesktopOpener
{
public:
    /** False when no opener could be started. */
    static bool open (const juce::String& address);
};
