/*
 * Tests ViewSizeOrder, which tracks the window size an editor view takes as its own while the host
 * gives sizes and the editor's resize asks travel to the host and are accepted or refused. Each
 * case replays a script of Steps against one order started at editorSize with resizable limits. It
 * keeps each Ask by name, so that later send and answer steps refer to the same ask, and then
 * checks window(). A second test checks constrain against minimum, maximum, aspect ratio and
 * fixed-size limits.
 */
#include "shell/ViewSizeOrder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using Size = ViewSizeOrder::Size;

// All four sizes lie within the resizable limits (extraLarge sits exactly at the maximum), so
// constraining never changes them in the sequencing test.
constexpr Size editorSize{1350, 800}, small{1200, 700}, large{1500, 900}, extraLarge{1600, 1000};

// Limits from 1000 x 700 up to 1600 x 1000 with no aspect ratio; a fresh copy is passed on each
// call.
ViewSizeOrder::Limits resizable()
{
    ViewSizeOrder::Limits limits;
    limits.resizable = true;
    limits.minWidth = 1000;
    limits.minHeight = 700;
    limits.maxWidth = 1600;
    limits.maxHeight = 1000;
    return limits;
}

/** One step of a view's life: the host gives a size, the editor asks (named), an ask is checked before
    it is sent, or the host answers one. */
struct Step
{
    enum Kind
    {
        give,
        ask,
        send,
        accept,
        refuse
    } kind;
    Size size{};                // give, ask
    const char* name{};         // ask, send, accept, refuse
    bool sent = true;           // send: whether the ask still goes out
    std::optional<Size> fill{}; // accept, refuse: what the editor is to fill
};

// Each helper fills Step in field order (kind, size, name, sent, fill), leaving the rest at their
// defaults.
Step give (Size s)
{
    return {Step::give, s};
}
Step ask (const char* name, Size s)
{
    return {Step::ask, s, name};
}
Step send (const char* name, bool sent)
{
    return {Step::send, {}, name, sent};
}
Step accept (const char* name)
{
    return {Step::accept, {}, name};
}
// The refused value of sent is never read; it is passed only to reach fill.
Step refuse (const char* name, std::optional<Size> fill)
{
    return {Step::refuse, {}, name, true, fill};
}

struct Case
{
    const char* what;
    std::vector<Step> steps;
    Size window; // the host's window as the view knows it, what getSize() answers
};

std::string text (Size s)
{
    return std::to_string (s.width) + " x " + std::to_string (s.height);
}
} // namespace

TEST (ViewSizeOrder, TheEditorsAsksAndTheHostsSizesEndAtTheWindowsSize)
{
    // Example: in the case where the host refuses A while B waits, refusing A returns nothing to
    // fill, B still goes out, and accepting B leaves the window at small.
    const Case cases[] = {
        {"an ask the host accepts", {ask ("A", large), send ("A", true), accept ("A")}, large},
        {"a later ask goes out in the earlier one's place",
         {ask ("A", large), ask ("B", extraLarge), send ("A", false), send ("B", true), accept ("B")},
         extraLarge},
        {"the host's size given after an ask: the ask still goes out; the host's size holds until it serves "
         "it",
         {ask ("A", large), give (small), send ("A", true), accept ("A")},
         small},
        {"the host's size given after an ask holds until the host answers it",
         {ask ("A", large), give (small), send ("A", true)},
         small},
        {"a host that refuses: the editor fills the window it has",
         {ask ("A", large), send ("A", true), refuse ("A", editorSize)},
         editorSize},
        {"refused after the host gave a size of its own: the editor fills that",
         {give (small), ask ("A", large), send ("A", true), give (extraLarge), refuse ("A", extraLarge)},
         extraLarge},
        {"refused while a later ask waits: that ask goes out, nothing filled",
         {ask ("A", large), send ("A", true), ask ("B", small), refuse ("A", std::nullopt), send ("B", true),
          accept ("B")},
         small},
        {"refused, then asked again and refused again",
         {give (small), ask ("A", large), send ("A", true), refuse ("A", small), ask ("B", extraLarge),
          send ("B", true), refuse ("B", small)},
         small},
        {"an earlier ask accepted after a later one was made changes nothing",
         {ask ("A", large), send ("A", true), give (small), ask ("B", extraLarge), accept ("A"),
          send ("B", true), accept ("B")},
         extraLarge},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ViewSizeOrder order;
        order.start (editorSize, resizable());
        // The Ask each ask step returned, keyed by its name, so that send and answer steps hand
        // that same Ask back.
        std::map<std::string, ViewSizeOrder::Ask> asks;
        for (const auto& step : c.steps)
        {
            switch (step.kind)
            {
            case Step::give:
                order.hostGave (step.size);
                break;
            case Step::ask:
            {
                const auto before = order.window();
                // The ask gets the same limits the order was started with.
                asks[step.name] = order.editorAsks (step.size, resizable());
                EXPECT_EQ (order.window(), before) << "an ask on its way is not the window's size yet";
                break;
            }
            case Step::send:
                // shouldSend is checked just before an ask would go out, and is false once a later
                // ask has taken its place.
                EXPECT_EQ (order.shouldSend (asks[step.name]), step.sent) << "ask " << step.name;
                break;
            case Step::accept:
            case Step::refuse:
            {
                // answered returns the size the editor must fill, or nothing, and the case's fill
                // states which to expect.
                const auto fill = order.answered (asks[step.name], step.kind == Step::accept);
                EXPECT_EQ (fill.has_value(), step.fill.has_value()) << "answer to " << step.name;
                if (fill && step.fill)
                    EXPECT_EQ (*fill, *step.fill) << text (*fill);
                break;
            }
            }
        }
        EXPECT_EQ (order.window(), c.window) << text (order.window());
    }
}

TEST (ViewSizeOrder, ConstrainsToTheEditorsLimits)
{
    // With a ratio of 1.5, 1600 x 800 is too wide and becomes 800 x 1.5 = 1200 wide; 1200 x 1000
    // is too tall and becomes 1200 / 1.5 = 800 high.
    auto fixedRatio = resizable();
    fixedRatio.aspectRatio = 1.5;
    // Default limits, under which any wanted size comes back as the size passed to start.
    ViewSizeOrder::Limits fixed; // not resizable

    struct ConstrainCase
    {
        const char* what;
        ViewSizeOrder::Limits limits;
        Size wanted, expected;
    };
    const ConstrainCase cases[] = {
        {"within the limits", resizable(), {1234, 765}, {1234, 765}},
        {"below the minimum", resizable(), {10, 20}, {1000, 700}},
        {"above the maximum", resizable(), {5000, 5000}, {1600, 1000}},
        {"too wide for the ratio", fixedRatio, {1600, 800}, {1200, 800}},
        {"too tall for the ratio", fixedRatio, {1200, 1000}, {1200, 800}},
        {"not resizable: the size it has", fixed, {1600, 1000}, editorSize},
        {"negative sizes from a careless host", resizable(), {-5, -7}, {1000, 700}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ViewSizeOrder order;
        order.start (editorSize, c.limits);
        // constrain is called a second time only to print the result when the check fails.
        EXPECT_EQ (order.constrain (c.wanted), c.expected) << text (order.constrain (c.wanted));
        // start keeps the limits it was given, and limits() returns them.
        EXPECT_EQ (order.limits().resizable, c.limits.resizable);
    }
}
