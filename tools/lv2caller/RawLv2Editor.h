#pragma once

#include "EmbeddingWindow.h"
#include "RawLv2Instance.h"

#include <lv2/ui/ui.h>

#include <chrono>

namespace lv2caller
{
/** The plug-in's own editor as a host with no plug-in library shows it: the UI descriptor from the
    plug-in's library, instantiated with access to the running instance, in a window of the host's own,
    its idle interface called by the thread that made it (which JUCE's wrapper then takes for its
    message thread). Everything on that one thread. */
class RawLv2Editor
{
public:
    /** Opens the editor of `instance`, whose library `library` is (from dlopen). */
    RawLv2Editor (void* library, const LV2_Descriptor& plugin, const char* bundlePath, LV2_Handle instance,
                  UridMap& map);
    ~RawLv2Editor();

    bool isOpen() const noexcept { return ui != nullptr; }

    /** Whether the editor's window is on the screen inside the host's. */
    bool isShowingEditor() const { return window.hasShownChild(); }

    /** The host's window, which the editor is embedded in. */
    unsigned long getWindowId() const { return window.getId(); }

    /** Calls the editor's idle interface, as a host's UI loop does, for about this long. */
    void serve (std::chrono::milliseconds duration);

    /** Gives the editor this size through its resize interface, as a host resizing its window does;
        false when it has none or refuses. */
    bool resize (int width, int height);

    /** Destroys the host's window, with the editor's inside it, and leaves the editor open. */
    void destroyWindow() { window.destroy(); }

private:
    testhost::EmbeddingWindow window;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;

    RawLv2Editor (const RawLv2Editor&) = delete;
    RawLv2Editor& operator= (const RawLv2Editor&) = delete;
};
} // namespace lv2caller
