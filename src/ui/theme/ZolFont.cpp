/*
 * Makes text fonts from the loaded skin typeface, or JUCE's default font while none is loaded.
 */
#include "ui/theme/ZolFont.h"

juce::Typeface::Ptr ZolFont::largeFont;

juce::Font ZolFont::withHeight (float height)
{
    constexpr float defaultHeight = 16.0f;
    if (largeFont == nullptr)
        return juce::Font (height);
    return juce::Font (largeFont).withHeight (defaultHeight).withHeight (height);
}
