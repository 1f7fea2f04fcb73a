#pragma once

#include <juce_core/juce_core.h>

namespace testhost
{
/** Prints one check as a PASS or FAIL line and counts it. */
void check (bool condition, const juce::String& what);

int numPassedChecks();
int numFailedChecks();
} // namespace testhost
