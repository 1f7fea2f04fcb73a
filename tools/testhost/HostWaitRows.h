#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace testhost
{
/** What a host's other thread (its audio callback, a loader) does while the host's UI thread waits for it. */
enum class HostWork
{
    dispose, ///< releases an instance whose editor is not open
    make,    ///< makes an instance
    restore, ///< restores a state with another Output Gain, as hosts do (VST3: the controller told too)
    prepare, ///< VST3 setupProcessing and setActive; LV2 activate
    write    ///< one audio block with Output Gain points (VST3 parameter changes, LV2 patch:Set)
};

/** One case of the table: a format's host whose UI thread serves `editors` open editors (the last one
    held in a drag by real input when `dragged`) and, in the middle of serving them, waits for its other
    thread doing `work`. */
struct HostWaitRow
{
    const char* format; ///< "vst3" or "lv2"
    HostWork work;
    int editors; ///< 0, 1 or 2, all served by the one UI thread
    bool dragged;
};

/** A format's raw host as the rows drive it. Instances sit in slots: the editors show slots 0 and 1, the
    other thread works on slot 2. */
class HostWaitHost
{
public:
    static constexpr int numSlots = 3;

    virtual ~HostWaitHost() = default;

    // Any host thread.
    virtual bool make (int slot) = 0;
    virtual void dispose (int slot) = 0;
    virtual bool prepare (int slot) = 0;
    virtual void unprepare (int slot) = 0;
    /** One block with Output Gain points in it, as the audio callback plays it; whether it came out finite.
     */
    virtual bool play (int slot, int seed) = 0;
    /** The plug-in's own chunk of the instance's state. */
    virtual juce::MemoryBlock save (int slot) = 0;
    virtual bool restore (int slot, const juce::MemoryBlock& chunk) = 0;

    // The host's UI thread, which JUCE takes for its message thread once an editor is open.
    virtual bool openEditor (int slot) = 0;
    virtual bool isShowingEditor (int slot) = 0;
    /** The host's window that the slot's editor is embedded in. */
    virtual unsigned long hostWindow (int slot) = 0;
    /** Serves the open editors for a moment (the VST3 frame's run loop, the LV2 UIs' idle); with none open,
        returns at once. */
    virtual void serve() = 0;
    virtual void closeEditors() = 0;
};

/** The row names of a format, for its caller's usage line. */
std::string hostWaitRowNames (const std::string& format);

/** Runs the row `name` of `format` on `host` from the calling thread, the host's UI thread (the layout
    of a dragged editor comes from the editor snapshot tool), with every check printed; false when there
    is no such row. A row whose threads stop making progress ends the process at the watchdog, with every
    thread's stack. */
bool runHostWaitRow (HostWaitHost& host, const std::string& format, const std::string& name,
                     const std::string& snapshotTool);
} // namespace testhost
