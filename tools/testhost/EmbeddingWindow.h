#pragma once

namespace testhost
{
/** A top-level window of the host's own on $DISPLAY, shown, for a plug-in's editor to embed into: what
    a host's plug-in window is to the editor. Its own connection to the server; one thread at a time. */
class EmbeddingWindow
{
public:
    EmbeddingWindow (int width, int height);
    ~EmbeddingWindow();

    /** False when there is no display to open a window on. */
    bool isOpen() const noexcept { return window != 0; }

    /** The X window id, as the editor's parent. */
    unsigned long getId() const noexcept { return window; }

    /** Whether a window lives inside it and is on the screen (an editor's, on the plug-in's connection). */
    bool hasShownChild() const;

    /** Destroys the window with whatever is embedded in it, as a host that goes before its editor does. */
    void destroy();

    /** Gives the window this size, as a host does before it resizes the editor inside. */
    void resize (int width, int height);

private:
    void* display = nullptr;
    unsigned long window = 0;

    EmbeddingWindow (const EmbeddingWindow&) = delete;
    EmbeddingWindow& operator= (const EmbeddingWindow&) = delete;
};
} // namespace testhost
