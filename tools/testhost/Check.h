#pragma once

#include <juce_core/juce_core.h>

namespace testhost
{
/** Prints one check as a PASS or FAIL line and counts it. */
void check (bool condition, const juce::String& what);

int numPassedChecks();
int numFailedChecks();

/** Prints how the checks went, as a caller's last line, and returns its exit status: 0 when none failed. */
int reportChecks();
} // namespace testhost
