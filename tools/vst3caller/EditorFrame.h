#pragma once

#include "EmbeddingWindow.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <chrono>
#include <utility>
#include <vector>

namespace vst3caller
{
/** The host's window for a plug-in's editor and the run loop of the host's UI thread that serves it, as
    Linux hosts give them: the editor's view embedded in a window of the host's own, its frame answering
    for IRunLoop, the file descriptors and timers the plug-in registers served by the thread that opened
    the view (which JUCE's wrapper then takes for its message thread). Everything on that one thread. */
class EditorFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    /** With another frame, its run loop serves this one's view too, as hosts that give all their views
        one run loop do; that frame must outlive this one. */
    explicit EditorFrame (EditorFrame* sharedRunLoop = nullptr);
    virtual ~EditorFrame();

    /** Creates the controller's editor view and attaches it to the window; false when either fails. */
    bool open (Steinberg::Vst::IEditController& controller);

    /** Serves the plug-in's descriptors and timers for about this long. */
    void serve (std::chrono::milliseconds duration);

    /** Serves the plug-in's descriptors until none has anything to read, within the limit; false at it. */
    bool serveUntilQuiet (std::chrono::milliseconds limit);

    /** Detaches and releases the view, if one is open. */
    void close();

    /** How many descriptors the plug-in has registered on this frame's run loop. */
    size_t numDescriptors() const { return handlers.size(); }

    /** Whether the plug-in's window is on the screen inside the frame's window. */
    bool isShowingEditor() const { return window.hasShownChild(); }

    /** The frame's window, which the editor is embedded in. */
    unsigned long getWindowId() const { return window.getId(); }

    /** Destroys the frame's window, with the editor's inside it, and leaves the view attached. */
    void destroyWindow() { window.destroy(); }

    /** Gives the open view this size, as a host resizing its window does; false when it refuses. */
    bool resize (int width, int height);

    /** From now on the frame answers for no IRunLoop, as a host that gives the plug-in none: the
        plug-in then serves its editor on a thread of its own. Before open(). */
    void offerNoRunLoop() { offersRunLoop = false; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view,
                                              Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

private:
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    EditorFrame& runLoop;
    testhost::EmbeddingWindow window;
    Steinberg::IPlugView* view = nullptr;
    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> handlers;
    std::vector<Timer> timers;
    bool offersRunLoop = true;
};
} // namespace vst3caller
