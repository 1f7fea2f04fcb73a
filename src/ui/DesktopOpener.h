#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Opens an address in the desktop's browser, tells whether one could be started, and leaves no child
    process in the host's. The openers are looked for here, before anything starts: xdg-open, the browsers
    $BROWSER names, the usual browsers on PATH. When one is found, a shell runs it in the background and
    ends at once, so the opener (and the browser it starts) is no child of the host's; a thread of its own
    waits for that shell, by its id, and the message thread only looks at what that thread found. The
    shell runs the next opener found when one fails (xdg-open with no browser set up). Message thread. */
class DesktopOpener : private juce::Timer
{
public:
    /** Whether an opener was found and started. Called on the message thread. */
    using Outcome = std::function<void (bool opened)>;

    DesktopOpener() = default;
    /** An outcome not yet told is dropped; its shell is still waited for. */
    ~DesktopOpener() override;

    /** Starts the first opener found for the address. outcome is told later, never within this call:
        false at once when no opener is found or none could be started, else once the shell has ended. */
    void open (const juce::String& address, Outcome outcome);

    /** True while an outcome is still to be told. */
    bool isOpening() const noexcept { return !openings.empty(); }

    /** The openers to try, in order, each an executable file named once: xdg-open, then each entry of
        browsers (a list such as $BROWSER: names or absolute paths separated by colons; an entry with
        arguments is left to xdg-open), then the usual browsers. Names are looked for in the absolute
        folders of path (a list such as $PATH). */
    static std::vector<std::string> findOpeners (const char* path, const char* browsers);

private:
    struct Opening;

    void timerCallback() override;

    std::vector<std::pair<std::shared_ptr<const Opening>, Outcome>> openings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DesktopOpener)
};
