/*
 * Paints the editor's frames, captions and fields from one-pixel lines and fills in translucent
 * white and black, so each takes on the tint of whatever lies beneath it. Bevels are built by
 * bevelSide, which stacks lines inward from one edge with falling alpha; captions go through
 * drawCaption with the editor's font.
 */
#include "ui/theme/ZolDrawMethods.h"
#include "ui/theme/ZolColours.h"
#include "ui/theme/ZolFont.h"

#include <initializer_list>

namespace
{
enum class Side
{
    left,
    top,
    right,
    bottom
};

// Translucent white or black at a byte alpha from 0 to 255.
juce::Colour white (int alpha)
{
    return juce::Colours::white.withAlpha ((juce::uint8) alpha);
}
juce::Colour black (int alpha)
{
    return juce::Colours::black.withAlpha ((juce::uint8) alpha);
}

// Lines span r's full height or width, so adjacent sides overlap at the corners.
void columnLine (juce::Graphics& g, juce::Rectangle<int> r, int column)
{
    // The half-pixel offset centres the one-pixel line on the column's pixels, so it covers a
    // single column instead of blending across two.
    g.drawLine ((float) column + 0.5f, (float) r.getY(), (float) column + 0.5f, (float) r.getBottom(), 1.0f);
}

void rowLine (juce::Graphics& g, juce::Rectangle<int> r, int row)
{
    g.drawLine ((float) r.getX(), (float) row + 0.5f, (float) r.getRight(), (float) row + 0.5f, 1.0f);
}

/** One side of a bevel, outermost line first. */
void bevelSide (juce::Graphics& g, juce::Rectangle<int> r, Side side, juce::Colour base,
                std::initializer_list<int> alphas)
{
    // i counts lines inward: the first alpha goes on the edge, the next one pixel in, and so on.
    int i = 0;
    for (int alpha : alphas)
    {
        g.setColour (base.withAlpha ((juce::uint8) alpha));
        switch (side)
        {
        case Side::left:
            columnLine (g, r, r.getX() + i);
            break;
        case Side::top:
            rowLine (g, r, r.getY() + i);
            break;
        case Side::right:
            // getRight and getBottom are one past the last pixel, hence the minus one; with x 10
            // and width 20, the right-side lines fall at columns 29, 28 and 27.
            columnLine (g, r, r.getRight() - 1 - i);
            break;
        case Side::bottom:
            rowLine (g, r, r.getBottom() - 1 - i);
            break;
        }
        ++i;
    }
}

void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, float height,
                  juce::Justification justification)
{
    g.setFont (ZolFont::withHeight (height));
    g.drawText (text, box, justification, false);
}
} // namespace

void ZolDrawMethods::backgroundColumn (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour (black (0x47));
    g.fillRect (r);
    g.setColour (white (0x19));
    columnLine (g, r, r.getX());
    g.setColour (white (0x0c));
    columnLine (g, r, r.getX() + 1);
    g.setColour (black (0x33));
    columnLine (g, r, r.getRight());
    g.setColour (black (0x0f));
    columnLine (g, r, r.getRight() - 1);
}

void ZolDrawMethods::bevelUp (juce::Graphics& g, juce::Rectangle<int> r)
{
    // Light on the left and top, dark on the right and bottom; sides drawn later overlap earlier
    // ones at the corners, where the alphas compound.
    bevelSide (g, r, Side::left, juce::Colours::white, {0x28, 0x19, 0x0c});
    bevelSide (g, r, Side::top, juce::Colours::white, {0x59, 0x33, 0x11});
    bevelSide (g, r, Side::right, juce::Colours::black, {0x3a, 0x1c, 0x05});
    bevelSide (g, r, Side::bottom, juce::Colours::black, {0x7d, 0x3d, 0x0c});
}

void ZolDrawMethods::bevelUpSmall (juce::Graphics& g, juce::Rectangle<int> r)
{
    bevelSide (g, r, Side::left, juce::Colours::white, {0x11, 0x0c});
    bevelSide (g, r, Side::top, juce::Colours::white, {0x3d, 0x1c});
    bevelSide (g, r, Side::right, juce::Colours::black, {0x6b, 0x2e});
    bevelSide (g, r, Side::bottom, juce::Colours::black, {0xab, 0x4a});
}

void ZolDrawMethods::bevelDown (juce::Graphics& g, juce::Rectangle<int> r)
{
    // Sunken: dark on the left and top, light on the right and bottom, with six lines on the left
    // for a deeper shadow.
    bevelSide (g, r, Side::left, juce::Colours::black, {0x82, 0x61, 0x3d, 0x26, 0x19, 0x11});
    bevelSide (g, r, Side::top, juce::Colours::black, {0xba, 0x94, 0x59});
    bevelSide (g, r, Side::right, juce::Colours::white, {0x17, 0x0f, 0x05});
    bevelSide (g, r, Side::bottom, juce::Colours::white, {0x35, 0x1c, 0x0a});
}

void ZolDrawMethods::bevelDownSmall (juce::Graphics& g, juce::Rectangle<int> r)
{
    bevelSide (g, r, Side::left, juce::Colours::black, {0x19, 0x11});
    bevelSide (g, r, Side::top, juce::Colours::black, {0x94, 0x59, 0x2b});
    bevelSide (g, r, Side::right, juce::Colours::white, {0x0f, 0x05});
    bevelSide (g, r, Side::bottom, juce::Colours::white, {0x1c, 0x0a});
}

void ZolDrawMethods::bottomBorder (juce::Graphics& g, juce::Rectangle<int> r)
{
    constexpr int inset = 10;
    const int w = r.getWidth(), bottom = r.getBottom();
    // The lines are drawn only when r is at least 21 pixels wide; for example, width 300 draws
    // from x 10 to 290, and the end dots at x 10 and 290 are drawn in any case.
    if (w > 2 * inset)
    {
        g.setColour (white (0x14));
        g.drawHorizontalLine (bottom - 1, (float) inset, (float) (w - inset));
        g.setColour (black (0x75));
        g.drawHorizontalLine (bottom - 3, (float) inset, (float) (w - inset));
    }
    g.setColour (black (0x19));
    g.fillRect (inset, bottom - 2, 1, 1);
    g.fillRect (w - inset, bottom - 2, 1, 1);
}

void ZolDrawMethods::borderWithGradient (juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour (ZolColours::secondaryColour);
    // Each ring is one pixel further in and fainter, so the outermost ring is the brightest.
    for (float opacity : {0.2f, 0.08f, 0.058f, 0.036f, 0.013999999f})
    {
        g.setOpacity (opacity);
        g.drawRect (r.toFloat(), 1.0f);
        r = r.reduced (1); // never below zero width or height
    }
}

void ZolDrawMethods::labelBackground (juce::Graphics& g, juce::Rectangle<int> r, bool gloss)
{
    constexpr float glossShare = 0.55f;
    const auto inner = r.reduced (1);
    g.setColour (juce::Colour (0xff101010));
    g.fillRect (inner);
    g.setColour (juce::Colours::black);
    g.drawRect (inner.toFloat(), 1.0f);
    if (gloss)
    {
        g.setColour (white (0x0a));
        // The gloss height is 55 percent of r's full height, truncated: 20 pixels give 11.
        g.fillRect (inner.getX(), inner.getY(), inner.getWidth(), (int) ((float) r.getHeight() * glossShare));
    }

    // Edges on r's outer ring are dark on the top and left and light on the bottom and right, so
    // the field looks sunken; the guards skip them when r has no width or too little height.
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    if (w > 0)
    {
        g.setColour (white (0x21));
        g.fillRect (x, y + h - 1, w, 1);
        g.setColour (black (0x35));
        g.fillRect (x, y, w, 1);
    }
    if (h - 2 > 0)
    {
        g.setColour (black (0x1e));
        g.fillRect (x, y + 1, 1, h - 2);
        g.setColour (white (0x0c));
        g.fillRect (x + w - 1, y + 1, 1, h - 2);
    }
}

void ZolDrawMethods::labelPrefix (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r)
{
    g.setColour (ZolColours::labelColour);
    // The caption ends 5 pixels short of r's right edge, which clears the separator line drawn 2
    // pixels in from that edge.
    drawCaption (g, text, {r.getX(), r.getY() + 2, r.getWidth() - 5, 16}, 16.0f,
                 juce::Justification::centredRight);
    g.fillRect (r.getRight() - 2, r.getY(), 1, r.getHeight());
}

void ZolDrawMethods::drawWindowTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r)
{
    g.setColour (ZolColours::windowTextColour);
    // The text sits 2 pixels below r's top, in a box 28 pixels high.
    drawCaption (g, text, {r.getX(), r.getY() + 2, r.getWidth(), 28}, 18.0f, juce::Justification::centred);
}

void ZolDrawMethods::moduleHeadline (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r,
                                     bool indent)
{
    constexpr int bandHeight = 30, indentX = 22;
    auto band = r.withHeight (bandHeight);
    if (indent)
        band.setLeft (indentX);
    g.setColour (juce::Colour (0xffdbdbdb));
    drawCaption (g, text, {band.getX(), band.getY() + 2, band.getWidth(), bandHeight}, 16.0f,
                 juce::Justification::centred);
}
