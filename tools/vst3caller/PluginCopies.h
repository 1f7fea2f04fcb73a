#pragma once

#include "CopiesCases.h"
#include "EditorFrame.h"
#include "FaultLimit.h"
#include "Lv2Library.h"
#include "PluginModule.h"
#include "RawInstance.h"
#include "RawLv2Editor.h"
#include "RawLv2Instance.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include <X11/Xlib.h> // last: its macros clash with the SDK's and JUCE's names

// The VST3's and the LV2's copies of the plug-in in one process, their editors and instances, and the
// host's own display and X error handlers beside them: what the cases of CopiesCases.h, the no-run-loop
// case beside instances and the display life cases share.
namespace vst3caller
{
constexpr auto limit = std::chrono::minutes (1); // only a fault takes that long (counted by FaultLimit)

/** The host's own handlers: one installed before any plug-in, for the display the host opened for its
    own windows, and one a module of the host installs later that keeps its own display's errors and
    passes any other display's to the handler it replaced, as the plug-in's used to. Both count. */
struct HostHandlers
{
    static inline Display* hostDisplay = nullptr;
    static inline Display* moduleDisplay = nullptr;
    static inline XErrorHandler moduleReplaced = nullptr;
    // Other threads' displays may call the host's handler too.
    static inline std::atomic<int> hostCalls{0}, hostCallsForOthers{0}, moduleCalls{0}, moduleReentries{0};
    static inline int moduleDepth = 0;

    static int host (Display* display, XErrorEvent*)
    {
        ++(display == hostDisplay ? hostCalls : hostCallsForOthers);
        return 0;
    }

    static int module (Display* display, XErrorEvent* event)
    {
        ++moduleCalls;
        // An error that comes back here would recurse until the stack runs out: counted and ended.
        if (moduleDepth > 0)
        {
            ++moduleReentries;
            return 0;
        }
        ++moduleDepth;
        if (display != moduleDisplay && moduleReplaced != nullptr)
            moduleReplaced (display, event);
        --moduleDepth;
        return 0;
    }

    static void installModule()
    {
        moduleDisplay = XOpenDisplay (nullptr);
        moduleReplaced = XSetErrorHandler (module);
    }

    static void reset() { hostCalls = hostCallsForOthers = moduleCalls = moduleReentries = 0; }
};

/** An open editor of one instance, of either format; closed and released with it. */
class OpenEditor
{
public:
    virtual ~OpenEditor() = default;
    virtual bool isShowing() const = 0;
    virtual void serve() = 0;
    /** Resizes the editor as the host's window would; false when it refuses. */
    virtual bool resize (int width, int height) = 0;
    /** Destroys the host's window with the editor's inside it, the editor left open. */
    virtual void destroyHostWindow() = 0;

    /** Serves the editor until it is on the screen, within the limit given (counted by FaultLimit). */
    bool show (std::chrono::steady_clock::duration within = limit)
    {
        FaultLimit shown (within);
        while (!isShowing() && !shown.reached())
            serve();
        return isShowing();
    }
};

class Vst3Editor : public OpenEditor
{
public:
    /** With no run loop, the frame offers the view none and serve() serves nothing: the plug-in's own
        thread serves the editor. */
    explicit Vst3Editor (const PluginModule& module, bool withRunLoop = true)
        : instance (module), withRunLoop (withRunLoop)
    {
        if (!withRunLoop)
            frame.offerNoRunLoop();
        opened = instance.isValid() && frame.open (instance.getController());
    }

    bool isShowing() const override { return opened && frame.isShowingEditor(); }
    void serve() override
    {
        if (withRunLoop)
            frame.serve (std::chrono::milliseconds (1));
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    bool resize (int width, int height) override { return frame.resize (width, height); }
    void destroyHostWindow() override { frame.destroyWindow(); }

private:
    RawInstance instance; // released after the frame closed the view, as hosts do
    EditorFrame frame;
    bool withRunLoop;
    bool opened = false;
};

using lv2caller::Lv2Library;

class Lv2Editor : public OpenEditor
{
public:
    explicit Lv2Editor (Lv2Library& library)
        : instance (*library.descriptor, library.uridMap, library.ports, library.bundle.c_str(), 48000.0,
                    512),
          editor (library.handle, *library.descriptor, library.bundle.c_str(), instance.getHandle(),
                  library.uridMap)
    {
    }

    bool isShowing() const override { return editor.isOpen() && editor.isShowingEditor(); }
    void serve() override { editor.serve (std::chrono::milliseconds (1)); }
    bool resize (int width, int height) override { return editor.resize (width, height); }
    void destroyHostWindow() override { editor.destroyWindow(); }

private:
    lv2caller::RawLv2Instance instance; // cleaned up after the editor, as hosts do
    lv2caller::RawLv2Editor editor;
};

enum class Format
{
    vst3,
    lv2
};

struct Plugins
{
    const PluginModule& vst3;
    Lv2Library& lv2;

    /** An instance with its editor open in a window of the host's, not yet served onto the screen. */
    std::unique_ptr<OpenEditor> makeEditor (Format format);
    /** makeEditor()'s editor, served until it shows, which is checked. */
    std::unique_ptr<OpenEditor> open (Format format, const std::string& what);
};

const char* nameOf (Format format);

/** An instance of one copy made and released: its copy starts JUCE, and with it its display, and at the
    release tears it down again. Whether it was made. */
bool makeAndRelease (Plugins& plugins, Format format);

/** Opens the host's own display, before any plug-in's, and installs the host's handler for it; with
    several threads, XInitThreads first. False, said, when there is no display. */
bool openHostDisplay (bool onSeveralThreads);

/** The process's connections to an X server, whoever opened them, by their sockets' inodes: a
    connection's socket has the server's socket (/tmp/.X11-unix/X<n>) as its peer. */
std::set<ino_t> xConnections();

} // namespace vst3caller
