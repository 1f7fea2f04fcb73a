/*
 * Opens its own X connection and walks window trees with XQueryTree, to find the deepest window
 * below a given one and to tell whether a window still sits anywhere under the root window. Each
 * query installs a scoped error handler that swallows X errors for as long as it runs, and each
 * query returns an empty answer when the display could not be opened.
 */
#include "XWindows.h"

#include <X11/Xlib.h>

namespace testhost
{
namespace
{
Display* asDisplay (void* display)
{
    return static_cast<Display*> (display);
}

// A window may go away between two requests; that is an answer here, not an error to die of.
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}

struct IgnoredErrors
{
    explicit IgnoredErrors (Display* d) : display (d), previous (XSetErrorHandler (ignoreError)) {}
    ~IgnoredErrors()
    {
        // Syncing first makes errors from requests already sent arrive while ignoreError is still
        // installed, not after the previous handler is back.
        XSync (display, False);
        XSetErrorHandler (previous);
    }
    Display* display;
    XErrorHandler previous;
};

// Depth-first. `found` only changes on reaching a new greatest depth, so among equally deep
// windows the first one met wins. For parent→A→B and parent→C, B is found at depth 2.
void findDeepest (Display* display, ::Window window, int depth, int& deepest, ::Window& found)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // A window gone mid-walk makes XQueryTree fail; its subtree is simply skipped.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return;
    for (unsigned int i = 0; i < count; ++i)
    {
        if (depth + 1 > deepest)
        {
            deepest = depth + 1;
            found = children[i];
        }
        findDeepest (display, children[i], depth + 1, deepest, found);
    }
    if (children != nullptr)
        XFree (children);
}

bool contains (Display* display, ::Window tree, ::Window window)
{
    if (tree == window)
        return true;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, tree, &root, &parent, &children, &count) == 0)
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = contains (display, children[i], window);
    if (children != nullptr)
        XFree (children);
    return found;
}
} // namespace

XWindows::XWindows() : display (XOpenDisplay (nullptr)) {}

XWindows::~XWindows()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

XWindows::Window XWindows::innermostBelow (unsigned long parent) const
{
    if (display == nullptr)
        return {};
    IgnoredErrors ignored (asDisplay (display));
    int deepest = 0;
    ::Window found = 0;
    findDeepest (asDisplay (display), parent, 0, deepest, found);
    XWindowAttributes attributes{};
    // A lone child one level down gives deepest 1, which counts as none.
    if (deepest < 2 || XGetWindowAttributes (asDisplay (display), found, &attributes) == 0)
        return {};
    return {found, attributes.width, attributes.height};
}

bool XWindows::exists (unsigned long window) const
{
    if (display == nullptr)
        return false;
    IgnoredErrors ignored (asDisplay (display));
    return contains (asDisplay (display), DefaultRootWindow (asDisplay (display)), window);
}
} // namespace testhost
