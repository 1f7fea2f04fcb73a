/*
 * Keeps the host's window size, the editor's limits and one counter under a single mutex. Host
 * sizes and editor asks both draw their numbers from that counter, so answered can tell whether
 * the host gave a size after an ask. shouldSend and answered compare an ask's number with the last
 * ask's.
 */
#include "ViewSizeOrder.h"

#include <algorithm>
#include <cmath>

void ViewSizeOrder::start (Size editorSize, Limits limits)
{
    const std::lock_guard<std::mutex> held (lock);
    windowSize = editorSize;
    editorLimits = limits;
}

void ViewSizeOrder::hostGave (Size size)
{
    const std::lock_guard<std::mutex> held (lock);
    windowSize = size;
    lastGiven = ++sequence;
}

ViewSizeOrder::Ask ViewSizeOrder::editorAsks (Size size, Limits limits)
{
    const std::lock_guard<std::mutex> held (lock);
    editorLimits = limits;
    lastAsk = ++sequence;
    return {lastAsk, size};
}

bool ViewSizeOrder::shouldSend (const Ask& ask) const
{
    const std::lock_guard<std::mutex> held (lock);
    return ask.number == lastAsk;
}

std::optional<ViewSizeOrder::Size> ViewSizeOrder::answered (const Ask& ask, bool accepted)
{
    const std::lock_guard<std::mutex> held (lock);

    // A later ask is on its way: its answer decides.
    if (ask.number != lastAsk)
        return std::nullopt;

    // Accepted: the window has that size, unless the host gave one of its own since (a host that
    // serves the ask later then gives it too).
    if (accepted)
    {
        // Example: an ask numbered 3, then a host size numbered 4. lastGiven 4 is not below 3, so
        // the host's size stays.
        if (lastGiven < ask.number)
            windowSize = ask.size;
        return std::nullopt;
    }

    return windowSize;
}

ViewSizeOrder::Size ViewSizeOrder::window() const
{
    const std::lock_guard<std::mutex> held (lock);
    return windowSize;
}

ViewSizeOrder::Limits ViewSizeOrder::limits() const
{
    const std::lock_guard<std::mutex> held (lock);
    return editorLimits;
}

ViewSizeOrder::Size ViewSizeOrder::constrain (Size wanted) const
{
    const std::lock_guard<std::mutex> held (lock);

    if (!editorLimits.resizable)
        return windowSize;

    const auto& l = editorLimits;
    // std::max keeps the upper bound at or above the lower one, as std::clamp requires; a maximum
    // below the minimum gives the minimum.
    auto width = (double) std::clamp (wanted.width, l.minWidth, std::max (l.minWidth, l.maxWidth));
    auto height = (double) std::clamp (wanted.height, l.minHeight, std::max (l.minHeight, l.maxHeight));

    if (l.aspectRatio > 0.0 && height > 0.0)
    {
        // Shrinks whichever side is too long. With a ratio of 2.0, 500x200 becomes 400x200 and
        // 300x200 becomes 300x150.
        if (width / height > l.aspectRatio)
            width = height * l.aspectRatio;
        else
            height = width / l.aspectRatio;
    }

    return {(int) std::lround (width), (int) std::lround (height)};
}
