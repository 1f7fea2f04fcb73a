#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

/** The size of a plug-in's view when its host calls the view on threads of its own and the editor asks
    for its sizes on the message thread, the asks leaving through HostCallQueue later: which ask still
    goes to the host, what the view answers the host meanwhile, and what the editor is to fill when the
    host refuses. Sizes are in the host's units.

    The editor's asks are numbered in the order made, and only the last of them goes out: an earlier one
    still waiting is dropped, so that no size goes back and forth. A host's size, noted where the editor
    takes it (the message thread), holds until the host accepts an ask made after it, or gives the next.
    A host that refuses the last ask keeps its window: the editor is to fill it. So the editor, its window and
   the view's answers end at the size the host's window has, whoever asked last.

    Any thread; the lock is a leaf, over these fields alone. */
class ViewSizeOrder
{
public:
    struct Size
    {
        int width = 0, height = 0;

        bool operator== (const Size& other) const { return width == other.width && height == other.height; }
        bool operator!= (const Size& other) const { return !(*this == other); }
    };

    /** The editor's limits, as the message thread last saw them. */
    struct Limits
    {
        static constexpr int unlimited = std::numeric_limits<int>::max() / 2;

        bool resizable = false;
        int minWidth = 0, minHeight = 0, maxWidth = unlimited, maxHeight = unlimited;
        double aspectRatio = 0.0; // width over height; 0 for none
    };

    struct Ask
    {
        std::uint64_t number = 0;
        Size size;
    };

    /** The view is made: the editor's size, which the host reads before it makes its window. */
    void start (Size editorSize, Limits editorLimits);

    /** The host's onSize(): its window has this size now. Noted where the editor takes it (the message
        thread), so that it falls in order with the editor's asks. */
    void hostGave (Size size);

    /** The message thread: the editor wants this size. */
    Ask editorAsks (Size size, Limits editorLimits);

    /** Whether the ask is still to be made: the editor asked nothing since. */
    bool shouldSend (const Ask& ask) const;

    /** The host answered the ask (noted on the message thread). When it refused the editor's last ask,
        the size of its window, for the editor to fill. */
    std::optional<Size> answered (const Ask& ask, bool accepted);

    /** The size of the host's window as far as the view knows: what getSize() answers, so that a host
        that follows the answer never sizes its window to a size on its way or dropped. */
    Size window() const;

    Limits limits() const;

    /** checkSizeConstraint(): the nearest size the editor takes. Not resizable: the window's. */
    Size constrain (Size wanted) const;

private:
    mutable std::mutex lock;
    Size windowSize;
    Limits editorLimits;
    std::uint64_t sequence = 0;  // the host's sizes and the editor's asks, in the order made
    std::uint64_t lastAsk = 0;   // the number of the editor's last ask
    std::uint64_t lastGiven = 0; // and of the host's last size
};
