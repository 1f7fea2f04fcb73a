#pragma once

#include <juce_graphics/juce_graphics.h>

/** The process-wide skin typeface: created by the first editor, dropped by the global processor. */
struct ZolFont
{
    static juce::Typeface::Ptr largeFont;
};
