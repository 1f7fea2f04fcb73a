#pragma once

#include <juce_graphics/juce_graphics.h>

/** The process-wide skin typeface: loaded and dropped with the skins (ZolImages::Holder). */
struct ZolFont
{
    static juce::Typeface::Ptr largeFont;

    /** The typeface at a height, made as every text of the editor is made: at 16, then re-sized. JUCE's
        default font at that height while the typeface is not loaded. Message thread. */
    static juce::Font withHeight (float height);
};
