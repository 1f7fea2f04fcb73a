#include "OtherClientWindow.h"

#include <X11/Xlib.h>

namespace
{
Display* displayOf (void* display)
{
    return static_cast<Display*> (display);
}
} // namespace

OtherClientWindow::OtherClientWindow() : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    auto* d = displayOf (display);
    const int screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned int) DisplayWidth (d, screen),
                                  (unsigned int) DisplayHeight (d, screen), 0, BlackPixel (d, screen),
                                  WhitePixel (d, screen));
    XSelectInput (d, window, ButtonPressMask | ButtonReleaseMask);
    XStoreName (d, window, "Host");
    XMapWindow (d, window);
    XSync (d, False);
}

OtherClientWindow::~OtherClientWindow()
{
    if (display == nullptr)
        return;
    XDestroyWindow (displayOf (display), window);
    XCloseDisplay (displayOf (display));
}

bool OtherClientWindow::isShowing() const
{
    XWindowAttributes attributes;
    return display != nullptr && XGetWindowAttributes (displayOf (display), window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

void* OtherClientWindow::getHandle() const noexcept
{
    return (void*) (juce::pointer_sized_uint) window;
}

juce::String OtherClientWindow::getId() const
{
    return juce::String ((juce::pointer_sized_int) window);
}

bool OtherClientWindow::hasChildren() const
{
    if (display == nullptr)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (displayOf (display), window, &root, &parent, &children, &count) == 0)
        return false;
    if (children != nullptr)
        XFree (children);
    return count > 0;
}

bool OtherClientWindow::takeRelease()
{
    if (display == nullptr)
        return false;
    auto* d = displayOf (display);
    bool released = false;
    XSync (d, False);
    while (XPending (d) > 0)
    {
        XEvent event;
        XNextEvent (d, &event);
        released = released || event.type == ButtonRelease;
    }
    return released;
}
