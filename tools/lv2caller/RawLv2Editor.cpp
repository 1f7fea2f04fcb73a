/*
 * Loads the plug-in's UI from an already opened library and instantiates it in a window of its
 * own, with direct access to the plug-in instance and a URID map. It drives the UI by polling its
 * idle interface rather than by an event loop. If the descriptor, window or instance is missing,
 * the constructor creates no UI; serve then returns at once and resize returns false. The
 * destructor cleans up only a UI that was created.
 */
#include "RawLv2Editor.h"

#include <lv2/instance-access/instance-access.h>

#include <dlfcn.h>
#include <thread>

namespace lv2caller
{
namespace
{
constexpr int windowWidth = 1200, windowHeight = 900;
// Paces serve at about 200 idle calls a second, less the time each call takes.
constexpr auto idlePeriod = std::chrono::milliseconds (5);

// The editor writes nothing a host would forward here: it sets the plug-in's parameters itself.
void ignoreWrite (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}
} // namespace

RawLv2Editor::RawLv2Editor (void* library, const LV2_Descriptor& plugin, const char* bundlePath,
                            LV2_Handle instance, UridMap& map)
    : window (windowWidth, windowHeight)
{
    using DescriptorFunction = const LV2UI_Descriptor* (*) (uint32_t);
    const auto descriptorFunction =
        reinterpret_cast<DescriptorFunction> (dlsym (library, "lv2ui_descriptor"));
    // Only index 0, the library's first UI, is asked for.
    descriptor = descriptorFunction != nullptr ? descriptorFunction (0) : nullptr;
    if (descriptor == nullptr || !window.isOpen() || instance == nullptr)
        return;

    const LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, instance};
    // The window's id is passed as the pointer value itself.
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*> (window.getId())};
    const LV2_Feature mapFeature{LV2_URID__map, map.getFeature()};
    // Carries no data and only declares that the host will call idle.
    const LV2_Feature idleFeature{LV2_UI__idleInterface, nullptr};
    // Null-terminated, as LV2 feature arrays are; the structs are locals, valid only during this
    // call.
    const LV2_Feature* const features[] = {&instanceAccess, &parent, &mapFeature, &idleFeature, nullptr};
    LV2UI_Widget widget = nullptr;
    ui =
        descriptor->instantiate (descriptor, plugin.URI, bundlePath, ignoreWrite, nullptr, &widget, features);
    // idle stays unset unless the UI exposes the interface, and serve then does nothing.
    if (ui != nullptr && descriptor->extension_data != nullptr)
        idle = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
}

RawLv2Editor::~RawLv2Editor()
{
    // descriptor is non-null whenever ui is, since ui is set only after descriptor was checked.
    if (ui != nullptr)
        descriptor->cleanup (ui);
}

void RawLv2Editor::serve (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    // Timed on the steady clock, so wall-clock changes cannot stretch or cut the loop.
    while (ui != nullptr && idle != nullptr && std::chrono::steady_clock::now() < end)
    {
        idle->idle (ui);
        std::this_thread::sleep_for (idlePeriod);
    }
}

bool RawLv2Editor::resize (int width, int height)
{
    // Looked up on each call, not cached at construction.
    const auto* resizer = ui != nullptr && descriptor->extension_data != nullptr
                              ? static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize))
                              : nullptr;
    // ui_resize returns 0 on success, so any other result reports false.
    return resizer != nullptr && resizer->ui_resize != nullptr && resizer->ui_resize (ui, width, height) == 0;
}
} // namespace lv2caller
