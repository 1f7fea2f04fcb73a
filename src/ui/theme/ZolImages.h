#pragma once

#include <juce_graphics/juce_graphics.h>

/** The process-wide skin images: loaded by the first look and feel, released with the last (see Holder). */
struct ZolImages
{
    static juce::Image backgroundImage, buttonImage, buttonPressedImage, buttonLargeImage, onImage, offImage,
        toggleButtonOff, toggleButtonOn, horizontalFaderBackground, horizontalFaderThumb,
        verticalFaderBackground, verticalFaderThumb, knob, knobLight, folder, presetFile, stage;

    /** Decodes the fifteen embedded skins and the typeface (ZolFont::largeFont) unless the background is
        loaded already; the stage skin has its size and alpha at once but decodes its pixels when first read.
       Called by every look and feel as it is built. Message thread. */
    static void loadIfNeeded();

    /** Sets all seventeen to the null image and drops the typeface, so that the next editor loads them
        again. */
    static void releaseAll();

    /** Keeps the skins and the typeface loaded while it lives: each look and feel holds one through a
        juce::SharedResourcePointer, so the last one to go releases them. Message thread. */
    struct Holder
    {
        Holder() { loadIfNeeded(); }
        ~Holder() { releaseAll(); }
        JUCE_DECLARE_NON_COPYABLE (Holder)
    };
};
