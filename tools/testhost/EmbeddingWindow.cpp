/*
 * Opens its own X connection and a mapped top-level window on it for an editor to embed into. Each
 * method first checks the connection and window id, so when XOpenDisplay fails every call does
 * nothing and isOpen reports false. destroy zeroes the id, so the destructor then only closes the
 * connection.
 */
#include "EmbeddingWindow.h"

#include <X11/Xlib.h>

namespace testhost
{
EmbeddingWindow::EmbeddingWindow (int width, int height)
{
    auto* d = XOpenDisplay (nullptr);
    // With no display, display and window stay null and zero.
    if (d == nullptr)
        return;
    display = d;
    const int screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (d, screen), BlackPixel (d, screen));
    XMapWindow (d, window);
    // Waits until the server has created and mapped the window, so its id is valid for an editor
    // on another connection.
    XSync (d, False);
}

EmbeddingWindow::~EmbeddingWindow()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (d, window);
    XCloseDisplay (d);
}

bool EmbeddingWindow::hasShownChild() const
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr || window == 0)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, window, &root, &parent, &children, &count) == 0)
        return false;
    XWindowAttributes attributes;
    // Only the first child counts, and IsViewable also needs every ancestor to be mapped.
    const bool shown = count > 0 && XGetWindowAttributes (d, children[0], &attributes) != 0
                       && attributes.map_state == IsViewable;
    if (children != nullptr)
        XFree (children);
    return shown;
}

void EmbeddingWindow::resize (int width, int height)
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr || window == 0)
        return;
    XResizeWindow (d, window, (unsigned) width, (unsigned) height);
    // Only flushes, without waiting for the server to apply the size.
    XFlush (d);
}

void EmbeddingWindow::destroy()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr || window == 0)
        return;
    XDestroyWindow (d, window);
    // Waits until the window and everything embedded in it are gone before returning.
    XSync (d, False);
    window = 0;
}
} // namespace testhost
