#include "EmbeddingWindow.h"

#include <X11/Xlib.h>

namespace testhost
{
EmbeddingWindow::EmbeddingWindow (int width, int height)
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    display = d;
    const int screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                  BlackPixel (d, screen), BlackPixel (d, screen));
    XMapWindow (d, window);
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
} // namespace testhost
