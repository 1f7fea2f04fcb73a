#pragma once

// Include after any header that Xlib's macros would break (the VST3 SDK's).
#include <X11/Xlib.h>

#include <optional>

namespace testhost
{
/** Where a window lies on the screen. */
struct ScreenBounds
{
    int x = 0, y = 0, width = 0, height = 0;
};

/** Where the editor embedded in the host's window (its first child) lies on the screen, read on `d`. */
inline std::optional<ScreenBounds> editorOnScreen (Display* d, ::Window hostWindow)
{
    ::Window root = 0, parent = 0, child = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, hostWindow, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<ScreenBounds> bounds;
    XWindowAttributes attributes;
    ScreenBounds b;
    if (count > 0 && XGetWindowAttributes (d, children[0], &attributes) != 0
        && XTranslateCoordinates (d, children[0], root, 0, 0, &b.x, &b.y, &child) != 0)
    {
        b.width = attributes.width;
        b.height = attributes.height;
        bounds = b;
    }
    if (children != nullptr)
        XFree (children);
    return bounds;
}
} // namespace testhost
