/*
 * Defines the process-wide typeface pointer, which stays null until it is set.
 */
#include "ui/ZolFont.h"

juce::Typeface::Ptr ZolFont::largeFont;
