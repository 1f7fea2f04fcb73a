#pragma once

#include <juce_graphics/juce_graphics.h>

/** The frames, fields and captions every panel of the editor paints with. Each leaves the context's
    colour, font and opacity as it last set them. Message thread. */
class ZolDrawMethods
{
public:
    ZolDrawMethods() = delete;

    /** The darkened margin columns of the editor window; also darkens the column right of r. */
    static void backgroundColumn (juce::Graphics& g, juce::Rectangle<int> r);
    /** Raised frame of a large area. */
    static void bevelUp (juce::Graphics& g, juce::Rectangle<int> r);
    /** Raised frame of a module panel, a header or a row. */
    static void bevelUpSmall (juce::Graphics& g, juce::Rectangle<int> r);
    /** Sunken frame of a list or a well. */
    static void bevelDown (juce::Graphics& g, juce::Rectangle<int> r);
    /** Sunken frame of a swatch or a handle. */
    static void bevelDownSmall (juce::Graphics& g, juce::Rectangle<int> r);
    /** Divider along r's bottom, from x 10 to w - 10 of the context (r's x is not used). */
    static void bottomBorder (juce::Graphics& g, juce::Rectangle<int> r);
    /** Soft glow in the secondary colour, fading inward over five rings. */
    static void borderWithGradient (juce::Graphics& g, juce::Rectangle<int> r);
    /** The sunken field behind a label; gloss lights its upper half. */
    static void labelBackground (juce::Graphics& g, juce::Rectangle<int> r, bool gloss);
    /** A right-aligned caption ending in a separator line. */
    static void labelPrefix (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r);
    static void drawWindowTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r);
    /** A panel's headline in a band 30 high; indent starts the band at x 22 of the context, clear of the
        bypass switch at the panel's top-left. */
    static void moduleHeadline (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r,
                                bool indent);
};
